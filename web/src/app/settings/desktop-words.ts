// Words that name the member's desktop: the system, its settings and where the
// program's icon lives. macOS and Windows have their own; every other desktop
// is named as the member's desktop.
import { isDesktop } from '../../foundation/platform';
import { shellOs } from '../../shell/detect';

type Desktop = 'macos' | 'windows' | 'other';

function desktop(): Desktop {
  const os = shellOs();
  return os === 'macos' || os === 'windows' ? os : 'other';
}

const WORDS: Readonly<
  Record<
    Desktop,
    {
      systemName: string;
      alertsDecide: string;
      notificationSettings: string;
      trayShort: string;
      trayLong: string;
      zoomKeys: string;
    }
  >
> = {
  macos: {
    systemName: 'macOS',
    alertsDecide: 'macOS decides',
    notificationSettings: 'System Settings → Notifications',
    trayShort: 'menu bar',
    trayLong: 'menu bar',
    zoomKeys: '⌘',
  },
  windows: {
    systemName: 'Windows',
    alertsDecide: 'Windows decides',
    notificationSettings: 'Settings → System → Notifications',
    trayShort: 'tray',
    trayLong: 'system tray',
    zoomKeys: 'Ctrl',
  },
  other: {
    systemName: 'Linux',
    alertsDecide: 'Your desktop decides',
    notificationSettings: "your desktop's notification settings",
    trayShort: 'tray',
    trayLong: 'system tray',
    zoomKeys: 'Ctrl',
  },
};

export function desktopWords() {
  return WORDS[desktop()];
}

/** What the system theme is called: the desktop in the shell, "your system" in a browser. */
export function systemThemeName(): string {
  if (!isDesktop) return 'your system';
  return desktop() === 'other' ? 'your desktop' : WORDS[desktop()].systemName;
}

/** The zoom key for the browser hints, by the visitor's own system. */
export function browserZoomKey(): string {
  return typeof navigator !== 'undefined' && /mac/i.test(navigator.platform ?? '') ? '⌘' : 'Ctrl';
}
