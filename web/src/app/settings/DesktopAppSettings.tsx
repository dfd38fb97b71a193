// The desktop program's own settings; nothing in a browser.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { getAutostart, isDesktop, setAutostart } from '../../foundation/platform';
import { desktopWords } from './desktop-words';
import { ToggleSwitch } from './ToggleSwitch';
import './settings.css';

export function DesktopAppSettings() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktop) return;
    let live = true;
    void getAutostart().then((answer) => {
      if (live) setEnabled(answer);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!isDesktop || enabled === null) return null;

  const change = async (next: boolean) => {
    const before = enabled;
    setEnabled(next);
    setError(null);
    try {
      await setAutostart(next);
    } catch (failure) {
      setEnabled(before);
      setError(errorMessage(failure, 'Could not change the startup setting.'));
    }
  };

  return (
    <section className="settings-section" aria-labelledby="desktop-app-heading">
      <h2 id="desktop-app-heading" className="settings-heading">
        Desktop app
      </h2>
      <ul className="settings-list">
        <li className="settings-row">
          <div className="settings-row-text">
            <p className="settings-row-label">Start at login</p>
            <p className="settings-row-hint">Open Brindlemoor in the background when you sign in to this computer.</p>
          </div>
          <ToggleSwitch checked={enabled} onChange={(next) => void change(next)} label="Start at login" />
        </li>
        <li className="settings-row">
          <div className="settings-row-text">
            <p className="settings-row-label">Closing the window</p>
            <p className="settings-row-hint">
              Brindlemoor keeps running so chat alerts still reach you. Reopen it from the {desktopWords().trayLong}, or
              quit it from there.
            </p>
          </div>
        </li>
      </ul>
      {error !== null && <p className="settings-error-text">{error}</p>}
    </section>
  );
}
