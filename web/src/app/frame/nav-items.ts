// The sidebar's main destinations and the shortcut texts shown beside them.
import type { ComponentType } from 'react';
import { ChatIcon, HomeIcon, StarIcon, type IconProps } from '../../foundation/ui/icons';

export interface NavItem {
  to: '/home' | '/chat' | '/partners';
  label: string;
  icon: ComponentType<IconProps>;
}

/** In this order; an item's position plus one is its digit key. */
export const PRIMARY_NAV_ITEMS: readonly NavItem[] = [
  { to: '/home', label: 'Home', icon: HomeIcon },
  { to: '/chat', label: 'Chat', icon: ChatIcon },
  { to: '/partners', label: 'Partners', icon: StarIcon },
];

export function isMacPlatform(platform: string = typeof navigator === 'undefined' ? '' : (navigator.platform ?? '')): boolean {
  return /mac/i.test(platform);
}

/** Whether the item is where the member is; "Home" also covers posts and saved posts. */
export function isNavItemCurrent(to: string, pathname: string): boolean {
  if (pathname === to || pathname.startsWith(`${to}/`)) return true;
  return to === '/home' && (pathname.startsWith('/post') || pathname === '/saved');
}

export function modifierSymbol(mac: boolean): string {
  return mac ? '⌘' : 'Ctrl+';
}

export function shortcutAttribute(mac: boolean, key: string): string {
  return `${mac ? 'Meta' : 'Control'}+${key}`;
}
