import { appConfig } from '../../foundation/config';
import { isDesktop } from '../../foundation/platform';
import { Button } from '../../foundation/ui/Button';
import { useUpdateCheck, type UpdateCheckStatus } from '../update/use-update-check';
import { desktopWords } from './desktop-words';
import './settings.css';

const STATUS_TEXT: Record<Exclude<UpdateCheckStatus, 'available'>, string> = {
  checking: 'Checking for updates…',
  current: 'You are on the latest version.',
  error: 'Could not check for updates.',
  idle: 'Checked automatically at launch and every six hours.',
};

function UpdatesRow() {
  const { status, update, installing, progress, error, check } = useUpdateCheck();
  const available = status === 'available' && update !== null;
  return (
    <li className="settings-row settings-row-column">
      <div className="settings-row-main">
        <div className="settings-row-text">
          <p className="settings-row-label">Updates</p>
          <p className="settings-row-hint">
            {available ? `Version ${update.version} is available.` : STATUS_TEXT[status === 'available' ? 'idle' : status]}
          </p>
        </div>
        {available ? (
          <Button size="sm" loading={installing} onClick={() => void update.install()}>
            {installing && progress !== null ? `Downloading ${Math.round(progress * 100)}%` : 'Update and restart'}
          </Button>
        ) : (
          <Button variant="outline" size="sm" loading={status === 'checking'} onClick={() => void check()}>
            Check for updates
          </Button>
        )}
      </div>
      {error !== null && <p className="settings-error-text">{error}</p>}
    </li>
  );
}

export function AboutPage() {
  return (
    <div className="settings-page">
      <h2 className="settings-heading">About</h2>
      <p className="settings-intro">Version information and updates for this app.</p>
      <ul className="settings-list">
        <li className="settings-row">
          <div className="settings-row-text">
            <p className="settings-row-label">Version</p>
          </div>
          <p className="settings-version" data-version={appConfig.appVersion}>
            {appConfig.appVersion} · {isDesktop ? desktopWords().systemName : 'Web'}
          </p>
        </li>
        {isDesktop ? (
          <UpdatesRow />
        ) : (
          <li className="settings-row">
            <div className="settings-row-text">
              <p className="settings-row-label">Updates</p>
              <p className="settings-row-hint">Reload the page to get the latest version.</p>
            </div>
          </li>
        )}
      </ul>
      <p className="settings-footnote">Installed updates replace the app and restart it. Nothing installs without you choosing to.</p>
    </div>
  );
}
