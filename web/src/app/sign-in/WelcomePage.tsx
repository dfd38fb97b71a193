// Onboarding: a new member fills in the profile before the app opens.
import { useNavigate } from '@tanstack/react-router';
import { useMe } from '../../foundation/me';
import { Logo } from '../../foundation/ui/Logo';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { useSignOut } from '../frame/sign-out';
import { ProfileForm } from './ProfileForm';
import './sign-in.css';

export function WelcomePage() {
  const { data } = useMe();
  const navigate = useNavigate();
  const signOut = useSignOut();
  if (!data) return <PageSpinner className="welcome-spinner" />;
  return (
    <div className="welcome-page">
      <div className="welcome-column">
        <div className="welcome-top">
          <Logo />
          <button type="button" className="sign-in-text-button" onClick={signOut}>
            Sign out
          </button>
        </div>
        <h1 className="welcome-heading">Set up your profile</h1>
        <p className="welcome-text">
          Tell the community a little about yourself. You can change any of this later in Settings.
        </p>
        <div className="welcome-card">
          <ProfileForm
            user={data.user}
            mode="setup"
            onSaved={() => {
              void navigate({ to: '/home', replace: true });
            }}
          />
        </div>
      </div>
    </div>
  );
}
