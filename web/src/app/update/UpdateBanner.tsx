// The strip above every page that offers a newer build of the program.
import { shellOs } from '../../shell/detect';
import { Button } from '../../foundation/ui/Button';
import { classNames } from '../../foundation/format';
import { useBackgroundUpdate } from './use-background-update';
import './update.css';

export function downloadText(progress: number | null): string {
  return progress === null ? 'Downloading…' : `Downloading… ${Math.round(progress * 100)}%`;
}

export function UpdateBanner() {
  const { update, installing, progress, error, dismiss } = useBackgroundUpdate();
  if (!update) return null;
  const status =
    error !== null
      ? `Update failed: ${error}`
      : installing
        ? downloadText(progress)
        : 'The app restarts after installing.';
  return (
    <div role="status" className={classNames('update-banner', shellOs() === 'macos' && 'update-banner-mac')}>
      <p className="update-banner-text">
        <strong>Brindlemoor {update.version} is available.</strong>{' '}
        <span className="update-banner-status">{status}</span>
      </p>
      <div className="update-banner-actions">
        <Button size="sm" loading={installing} onClick={() => void update.install()}>
          {error !== null ? 'Try again' : 'Update and restart'}
        </Button>
        {!installing && (
          <button type="button" className="update-banner-later" onClick={dismiss}>
            Later
          </button>
        )}
      </div>
    </div>
  );
}
