import { useQuery } from '@tanstack/react-query';
import { errorMessage } from '../../foundation/api-error';
import { fetchPerks, perksKey, PERKS_STALE_TIME_MS } from '../../foundation/help-api';
import { useMe } from '../../foundation/me';
import { openExternal } from '../../foundation/platform';
import { Button } from '../../foundation/ui/Button';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { CheckIcon, CrownIcon } from '../../foundation/ui/icons';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { MEMBERSHIP_SITE_URL, membershipSiteLabel, yearsText } from './membership';
import './settings.css';

export function MembershipPage() {
  const user = useMe().data?.user;
  const member = user?.has_emberline === true;
  const perks = useQuery({ queryKey: perksKey(), queryFn: fetchPerks, staleTime: PERKS_STALE_TIME_MS });

  let list;
  if (perks.isPending) {
    list = <PageSpinner />;
  } else if (perks.isError) {
    list = <ErrorState compact message={errorMessage(perks.error)} onRetry={() => void perks.refetch()} />;
  } else {
    list = (
      <ul className="settings-perks">
        {[...perks.data.perks, ...perks.data.limits].map((line, index) => (
          <li key={index} className="settings-perk">
            <span className="settings-perk-check" aria-hidden="true">
              <CheckIcon width={12} height={12} />
            </span>
            <span>{line}</span>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <div className="settings-page">
      <h2 className="settings-heading settings-heading-crown">
        <CrownIcon width={20} height={20} className="settings-crown" aria-hidden="true" /> The Emberline
      </h2>
      <p className="settings-intro">
        {member
          ? `You're an Emberline member${yearsText(user?.membership_crown?.years)}. Here's what it includes.`
          : 'Membership for assistants who want more from the community.'}
      </p>
      <section className="settings-card-box" aria-labelledby="membership-perks">
        <h3 id="membership-perks" className="settings-card-title">
          {member ? 'Your membership includes' : 'What’s included'}
        </h3>
        {list}
      </section>
      <div className="settings-gold-box">
        {member ? (
          <>
            <p className="settings-gold-title">Managing your membership</p>
            <p className="settings-gold-text">
              Your Emberline is managed where you joined. For changes or renewals, visit the website.
            </p>
          </>
        ) : (
          <>
            <p className="settings-gold-title">The Emberline is available exclusively through our website.</p>
            <p className="settings-gold-text">
              Only a limited number of Emberlines are released each intake. Join the waitlist to be the first to know
              when doors open.
            </p>
          </>
        )}
        <Button variant="outline" size="sm" onClick={() => void openExternal(MEMBERSHIP_SITE_URL)}>
          {membershipSiteLabel()}
        </Button>
      </div>
    </div>
  );
}
