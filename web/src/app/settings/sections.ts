export interface SettingsSection {
  to:
    | '/settings'
    | '/settings/notifications'
    | '/settings/blocked'
    | '/settings/display'
    | '/settings/emberline'
    | '/settings/help'
    | '/settings/about';
  label: string;
  /** Current only on its own address, not on the addresses under it. */
  exact: boolean;
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { to: '/settings', label: 'Profile', exact: true },
  { to: '/settings/notifications', label: 'Notifications', exact: false },
  { to: '/settings/blocked', label: 'Blocked members', exact: false },
  { to: '/settings/display', label: 'Display', exact: false },
  { to: '/settings/emberline', label: 'Emberline', exact: false },
  { to: '/settings/help', label: 'Help & FAQs', exact: false },
  { to: '/settings/about', label: 'About', exact: false },
];

/** The name of the desktop shell in the version line. */
export const SHELL_LABEL = 'WebKitGTK';
