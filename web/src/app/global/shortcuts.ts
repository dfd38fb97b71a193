// The keys the program answers, as the shortcuts list shows them.
import { isDesktop } from '../../foundation/platform';

export interface ShortcutItem {
  keys: string[];
  label: string;
}

export interface ShortcutGroup {
  title: string;
  items: ShortcutItem[];
}

export function isMacPlatform(): boolean {
  return typeof navigator !== 'undefined' && /Mac/.test(navigator.platform ?? '');
}

export function shortcutGroups(mac = isMacPlatform(), shell = isDesktop): ShortcutGroup[] {
  const mod = mac ? '⌘' : 'Ctrl';
  return [
    {
      title: 'General',
      items: [
        { keys: [mod, '1'], label: 'Home' },
        { keys: [mod, '2'], label: 'Chat' },
        { keys: [mod, '3'], label: 'Partners' },
        { keys: [mod, ','], label: 'Settings' },
        { keys: [mod, 'K'], label: 'Jump to a conversation, partner or page' },
        { keys: mac ? [mod, '[ / ]'] : ['Alt', '← / →'], label: 'Back / forward' },
        { keys: [mod, '/'], label: 'Show this list' },
        { keys: [mod, 'F'], label: 'Find (in a conversation: search its messages; on Home: search posts)' },
        ...(shell ? [{ keys: [mod, '+ / −  / 0'], label: 'Zoom in, out, reset' }] : []),
      ],
    },
    {
      title: 'Chat',
      items: [
        { keys: ['↑', '↓'], label: 'Previous / next conversation (in the list)' },
        { keys: ['Alt', '↑ / ↓'], label: 'Previous / next conversation (anywhere in Chat)' },
        { keys: ['Enter'], label: 'Send message' },
        { keys: ['Shift', 'Enter'], label: 'New line' },
        { keys: ['@'], label: 'Mention someone' },
      ],
    },
    {
      title: 'Photos',
      items: [
        { keys: [mod, 'S'], label: 'Save the photo you’re viewing' },
        { keys: [mod, 'C'], label: 'Copy the photo you’re viewing' },
      ],
    },
    {
      title: 'Home',
      items: [
        { keys: [mod, 'N'], label: 'New post' },
        { keys: ['Esc'], label: 'Clear the search / cancel a reply or edit' },
        { keys: [mod, 'Enter'], label: 'Publish the post you’re writing' },
        { keys: ['Enter'], label: 'Post a comment (Shift+Enter: new line)' },
      ],
    },
  ];
}

export const SHORTCUT_GROUPS: ShortcutGroup[] = shortcutGroups();
