import { useMe } from '../../foundation/me';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { ProfileForm } from '../sign-in/ProfileForm';
import './settings.css';

export function ProfileSettingsPage() {
  const user = useMe().data?.user;
  if (!user) return <PageSpinner />;
  return (
    <div className="settings-page">
      <h2 className="settings-heading">Profile</h2>
      <p className="settings-intro">This is what other members see on your posts and messages.</p>
      <ProfileForm user={user} mode="edit" />
    </div>
  );
}
