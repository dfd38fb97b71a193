// Alerts for new chat messages on this computer: kept in this computer's
// storage, not on the account.
import { useEffect, useState, type ReactNode } from 'react';
import { alertPrefsStore, alertsPaused, useAlertPrefs } from '../../chat/alert-prefs';
import { flattenPages, useChatGroups } from '../../chat/queries';
import { classNames } from '../../foundation/format';
import {
  getNotificationPermission,
  isDesktop,
  requestNotificationPermission,
  showDesktopNotification,
  type NotificationPermissionState,
} from '../../foundation/platform';
import { toast } from '../../foundation/toast';
import { Button } from '../../foundation/ui/Button';
import { desktopWords } from './desktop-words';
import { ToggleSwitch } from './ToggleSwitch';
import './settings.css';

export function permissionText(permission: NotificationPermissionState | null): string {
  switch (permission) {
    case null:
      return 'Checking…';
    case 'system': {
      const words = desktopWords();
      return `${words.alertsDecide} whether alerts appear. If the test alert below doesn’t show, turn Brindlemoor on in ${words.notificationSettings}.`;
    }
    case 'granted':
      return 'Allowed — alerts can appear on this computer.';
    case 'denied':
      return 'Blocked — allow notifications for this site in your browser’s settings.';
    case 'unsupported':
      return 'This browser can’t show notifications.';
    default:
      return 'Not allowed yet — alerts won’t appear until you allow them.';
  }
}

function pauseEnd(until: number): string {
  return new Date(until).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
}

function Row({
  label,
  text,
  dimmed,
  children,
}: {
  label: string;
  text: ReactNode;
  dimmed?: boolean;
  children?: ReactNode;
}) {
  return (
    <li className={classNames('settings-row', dimmed && 'settings-row-dimmed')}>
      <div className="settings-row-text">
        <p className="settings-row-label">{label}</p>
        <div className="settings-row-hint">{text}</div>
      </div>
      {children}
    </li>
  );
}

export function DesktopAlertSettings() {
  const prefs = useAlertPrefs();
  const groups = flattenPages(useChatGroups('').data);
  const [permission, setPermission] = useState<NotificationPermissionState | null>(null);

  useEffect(() => {
    let live = true;
    void getNotificationPermission().then((answer) => {
      if (live) setPermission(answer);
    });
    return () => {
      live = false;
    };
  }, []);

  const ask = async () => {
    const answer = await requestNotificationPermission();
    setPermission(answer);
    return answer;
  };

  const testAlert = async () => {
    const answer = await ask();
    if (answer === 'granted' || answer === 'system') {
      await showDesktopNotification('Brindlemoor', 'Alerts are working. This is what a new message looks like.');
    } else if (answer === 'unsupported') {
      toast.error('This browser can’t show notifications.');
    } else {
      toast.error('Notifications are blocked — allow them in your browser’s settings.');
    }
  };

  const paused = alertsPaused(prefs);
  const dimmed = !prefs.enabled;
  const quieter = groups.filter((group) => group.notification_level !== 'all');
  const muted = groups.filter((group) => prefs.mutedGroups.includes(group.id));
  const calm = permission === null || permission === 'system' || permission === 'granted';

  return (
    <section className="settings-section" aria-labelledby="desktop-alerts-heading">
      <h2 id="desktop-alerts-heading" className="settings-heading">
        Alerts on this computer
      </h2>
      <p className="settings-intro">
        Pop-up alerts for new chat messages while Brindlemoor is in the background. These settings only affect this
        computer.
      </p>
      <ul className="settings-list">
        <Row
          label="Permission"
          text={
            <p role="status" className={calm ? undefined : 'settings-text-error'}>
              {permissionText(permission)}
            </p>
          }
        >
          {permission === 'default' && (
            <Button variant="outline" size="sm" onClick={() => void ask()}>
              Allow notifications
            </Button>
          )}
        </Row>
        <Row label="Chat alerts" text="Show an alert when a message arrives.">
          <ToggleSwitch
            checked={prefs.enabled}
            onChange={(enabled) => alertPrefsStore.set({ enabled })}
            label="Chat alerts"
          />
        </Row>
        <Row label="Only when I'm mentioned" text="Stay quiet for everything else. Unread counts still update." dimmed={dimmed}>
          <ToggleSwitch
            checked={prefs.mode === 'mentions'}
            onChange={(on) => alertPrefsStore.set({ mode: on ? 'mentions' : 'all' })}
            label="Only when I'm mentioned"
          />
        </Row>
        <Row
          label="Hide message previews"
          text="Alerts say which group, but not who wrote or what. Handy when sharing your screen."
          dimmed={dimmed}
        >
          <ToggleSwitch
            checked={prefs.hidePreviews}
            onChange={(hidePreviews) => alertPrefsStore.set({ hidePreviews })}
            label="Hide message previews"
          />
        </Row>
        <Row
          label="Pause alerts"
          dimmed={dimmed}
          text={
            paused && prefs.pausedUntil !== null
              ? `Paused until ${pauseEnd(prefs.pausedUntil)}.`
              : isDesktop
                ? `Quiet time without quitting. Also in the ${desktopWords().trayShort} menu.`
                : 'Quiet time without closing the tab.'
          }
        >
          <div className="settings-row-buttons">
            {paused ? (
              <Button variant="outline" size="sm" onClick={() => alertPrefsStore.pause(0)}>
                Resume now
              </Button>
            ) : (
              <>
                <Button variant="outline" size="sm" onClick={() => alertPrefsStore.pause(1)}>
                  1 hour
                </Button>
                <Button variant="outline" size="sm" onClick={() => alertPrefsStore.pause(8)}>
                  8 hours
                </Button>
              </>
            )}
          </div>
        </Row>
        {quieter.length > 0 && (
          <Row
            label="Quieter groups"
            text={
              <>
                <p>
                  These notify you less, here and on your phone. Change it from the bell in a group&apos;s header or its
                  right-click menu.
                </p>
                <div className="settings-chips">
                  {quieter.map((group) => (
                    <span key={group.id} className="settings-chip">
                      {group.name}{' '}
                      <span className="settings-chip-note">
                        · {group.notification_level === 'none' ? 'Off' : 'Mentions only'}
                      </span>
                    </span>
                  ))}
                </div>
              </>
            }
          />
        )}
        {muted.length > 0 && (
          <Row
            label="Muted on this computer"
            text={
              <>
                <p>
                  No alerts here from these (set with an earlier version). Groups now mute for all your devices from
                  their bell menu.
                </p>
                <div className="settings-chips">
                  {muted.map((group) => (
                    <button
                      key={group.id}
                      type="button"
                      className="settings-chip settings-chip-button"
                      aria-label={`Unmute ${group.name}`}
                      onClick={() => alertPrefsStore.toggleMute(group.id)}
                    >
                      {group.name} ✕
                    </button>
                  ))}
                </div>
              </>
            }
          />
        )}
        <Row label="Test alerts" text="Send yourself one to check they're getting through.">
          <Button variant="outline" size="sm" onClick={() => void testAlert()}>
            Send a test alert
          </Button>
        </Row>
      </ul>
    </section>
  );
}
