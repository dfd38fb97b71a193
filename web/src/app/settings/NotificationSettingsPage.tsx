import { useMe } from '../../foundation/me';
import type { User } from '../../foundation/schemas';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { classNames } from '../../foundation/format';
import { DesktopAlertSettings } from './DesktopAlertSettings';
import { DesktopAppSettings } from './DesktopAppSettings';
import { NOTIFICATION_PREF_TOGGLES, useNotificationPrefs } from './notification-prefs';
import { ToggleSwitch } from './ToggleSwitch';
import './settings.css';

const STATUS_TEXT = { saving: 'Saving…', error: "Couldn't save", saved: 'Saved' } as const;

function NotificationPrefs({ user }: { user: User }) {
  const { value, change, status, error } = useNotificationPrefs(user);
  return (
    <>
      <div className="settings-heading-row">
        <h2 className="settings-heading">Notifications</h2>
        <p
          role="status"
          aria-live="polite"
          className={classNames('settings-save-status', status === 'error' && 'settings-text-error')}
        >
          {status ? STATUS_TEXT[status] : ''}
        </p>
      </div>
      <p className="settings-intro">
        Changes save automatically. Push and SMS settings apply to your mobile devices. Desktop alerts for this computer
        are below.
      </p>
      <ul className="settings-list">
        {NOTIFICATION_PREF_TOGGLES.map((toggle) => (
          <li key={toggle.key} className="settings-row">
            <div className="settings-row-text">
              <p className="settings-row-label">{toggle.label}</p>
              <p className="settings-row-hint">{toggle.hint}</p>
            </div>
            <ToggleSwitch
              checked={value(toggle.key)}
              onChange={(next) => change(toggle.key, next)}
              label={toggle.label}
            />
          </li>
        ))}
      </ul>
      {error !== null && <p className="settings-error-text">{error}</p>}
    </>
  );
}

export function NotificationSettingsPage() {
  const user = useMe().data?.user;
  if (!user) return <PageSpinner />;
  return (
    <div className="settings-page">
      <NotificationPrefs user={user} />
      <DesktopAlertSettings />
      <DesktopAppSettings />
    </div>
  );
}
