// The settings area: the section list with the member's card and the account
// buttons beside the chosen section's page; below 960 px the list becomes a
// strip across the top and the buttons move into the header.
import { Link, Outlet, useNavigate } from '@tanstack/react-router';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { deleteAccount } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import { appConfig } from '../../foundation/config';
import { useMe } from '../../foundation/me';
import { appPlatform, isDesktop } from '../../foundation/platform';
import { toast } from '../../foundation/toast';
import { Avatar } from '../../foundation/ui/Avatar';
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';
import { PageHeader } from '../../foundation/ui/PageHeader';
import { useMediaQuery } from '../../foundation/use-media-query';
import { useSignOut } from '../frame/sign-out';
import { SETTINGS_SECTIONS, SHELL_LABEL } from './sections';
import './settings.css';

export const WIDE_SETTINGS_QUERY = '(min-width: 960px)';

function SectionLinks() {
  return (
    <>
      {SETTINGS_SECTIONS.map((section) => (
        <Link
          key={section.to}
          to={section.to}
          activeOptions={{ exact: section.exact }}
          className="settings-nav-link"
          activeProps={{ className: 'settings-nav-link-current', 'aria-current': 'page' }}
        >
          {section.label}
        </Link>
      ))}
    </>
  );
}

function AccountButtons({ onLogOut, onDelete }: { onLogOut: () => void; onDelete: () => void }) {
  return (
    <>
      <button type="button" className="settings-account-button" onClick={onLogOut}>
        Log out
      </button>
      <button type="button" className="settings-account-button settings-account-button-danger" onClick={onDelete}>
        Delete account
      </button>
    </>
  );
}

export function SettingsLayout() {
  const wide = useMediaQuery(WIDE_SETTINGS_QUERY);
  const navigate = useNavigate();
  const user = useMe().data?.user;
  const signOut = useSignOut();
  const [confirmLogOut, setConfirmLogOut] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const removal = useMutation({
    mutationFn: deleteAccount,
    onSuccess: () => {
      setConfirmDelete(false);
      signOut();
    },
    onError: (error) => toast.error(errorMessage(error, 'Could not delete your account.')),
  });

  const logOut = () => {
    setConfirmLogOut(false);
    signOut();
    void navigate({ to: '/login' });
  };
  const buttons = <AccountButtons onLogOut={() => setConfirmLogOut(true)} onDelete={() => setConfirmDelete(true)} />;

  return (
    <div className="settings-layout">
      <PageHeader title="Settings">{wide ? null : buttons}</PageHeader>
      <div className={wide ? 'settings-body settings-body-wide' : 'settings-body settings-body-narrow'}>
        <nav aria-label="Settings sections" className={wide ? 'settings-nav' : 'settings-strip'}>
          {wide && user && (
            <div className="settings-card">
              <Avatar src={user.profile_image_url} name={user.name} size="md" />
              <div className="settings-card-text">
                <NameWithBadge
                  name={user.name || 'Your profile'}
                  emberline={user.has_emberline}
                  className="settings-card-name"
                />
                <span className="settings-card-email">{user.email}</span>
              </div>
            </div>
          )}
          <SectionLinks />
          {wide && (
            <>
              <hr className="settings-nav-separator" />
              {buttons}
              <p className="settings-version-line">
                Brindlemoor {appPlatform} v{appConfig.appVersion}
                {isDesktop && ` · ${SHELL_LABEL}`}
              </p>
            </>
          )}
        </nav>
        <div className="settings-content">
          <div className="settings-content-column">
            <Outlet />
          </div>
        </div>
      </div>
      <ConfirmDialog
        open={confirmLogOut}
        onClose={() => setConfirmLogOut(false)}
        onConfirm={logOut}
        title="Log out of Brindlemoor?"
        body="You'll need a new sign-in link to get back in."
        confirmLabel="Log out"
      />
      <ConfirmDialog
        open={confirmDelete}
        onClose={() => setConfirmDelete(false)}
        onConfirm={() => removal.mutate()}
        title="Delete your account?"
        body="This permanently removes your profile, posts and messages from Brindlemoor. This can't be undone."
        confirmLabel="Delete account"
        destructive
        loading={removal.isPending}
      />
    </div>
  );
}
