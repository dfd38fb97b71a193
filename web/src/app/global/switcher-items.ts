// What the quick switcher lists for a text: conversations, partners and pages.
import type { ChatGroup, Partner } from '../../foundation/schemas';
import type { RecentPartner } from '../../community/partners/recents';

export type SwitcherSection = 'Conversations' | 'Partners' | 'Recent partners' | 'Go to';
export type SwitcherIcon = 'home' | 'chat' | 'star' | 'bookmark' | 'bell' | 'settings' | 'crown';

export type SwitcherTarget =
  | { to: '/chat/$groupId'; params: { groupId: string } }
  | { to: '/partners'; search: { id?: number; q?: string } }
  | { to: string };

export interface SwitcherItem {
  key: string;
  label: string;
  hint?: string;
  section: SwitcherSection;
  icon: SwitcherIcon | { avatar: string | null | undefined; name: string; onWhite?: boolean };
  unread?: number;
  target: SwitcherTarget;
}

export const SECTION_LIMIT = 8;

const GO_TO: readonly { key: string; label: string; hint?: string; icon: SwitcherIcon; to: string }[] = [
  { key: 'home', label: 'Home', icon: 'home', to: '/home' },
  { key: 'chat', label: 'Chat', icon: 'chat', to: '/chat' },
  { key: 'partners', label: 'Partners', icon: 'star', to: '/partners' },
  { key: 'saved', label: 'Saved posts', icon: 'bookmark', to: '/saved' },
  { key: 'notifications', label: 'Notifications', icon: 'bell', to: '/notifications' },
  { key: 'settings', label: 'Settings', icon: 'settings', to: '/settings' },
  { key: 'display', label: 'Display settings', hint: 'Dark mode, text size', icon: 'settings', to: '/settings/display' },
  { key: 'blocked', label: 'Blocked members', icon: 'settings', to: '/settings/blocked' },
  { key: 'emberline', label: 'Emberline', hint: 'Perks and membership', icon: 'crown', to: '/settings/emberline' },
  { key: 'alerts', label: 'Alert settings', hint: 'Pause, previews', icon: 'bell', to: '/settings/notifications' },
];

function matcher(text: string) {
  const filter = text.trim().toLowerCase();
  return (...fields: (string | null | undefined)[]) => filter === '' || fields.some((field) => (field ?? '').toLowerCase().includes(filter));
}

export function switcherItems(
  text: string,
  groups: readonly ChatGroup[],
  directory: readonly Partner[],
  recents: readonly RecentPartner[],
): SwitcherItem[] {
  const matches = matcher(text);
  const filtered = text.trim() !== '';

  const conversations = groups
    .filter((group) => matches(group.name, group.description))
    .map((group, index) => ({ group, index }))
    .sort((a, b) => Number(b.group.unread_count > 0) - Number(a.group.unread_count > 0) || a.index - b.index)
    .slice(0, SECTION_LIMIT)
    .map(({ group }): SwitcherItem => ({
      key: `g${group.id}`,
      label: group.name,
      hint: group.description ?? undefined,
      section: 'Conversations',
      icon: { avatar: group.icon_url, name: group.name },
      unread: group.unread_count,
      target: { to: '/chat/$groupId', params: { groupId: String(group.id) } },
    }));

  const byId = new Map(directory.map((partner) => [partner.id, partner]));
  const partnerSource: { id: number; company_name: string; location?: string | null; company_logo_full?: string | null }[] = filtered
    ? directory.filter((partner) => matches(partner.company_name, partner.location))
    : recents.map((recent) => byId.get(recent.id) ?? recent);
  const partners = partnerSource.slice(0, SECTION_LIMIT).map((partner): SwitcherItem => ({
    key: `p${partner.id}`,
    label: partner.company_name,
    hint: partner.location ?? undefined,
    section: filtered ? 'Partners' : 'Recent partners',
    icon: { avatar: partner.company_logo_full, name: partner.company_name, onWhite: true },
    target: { to: '/partners', search: byId.has(partner.id) ? { id: partner.id } : { id: partner.id, q: partner.company_name } },
  }));

  const pages = GO_TO.filter((entry) => matches(entry.label, entry.hint)).map((entry): SwitcherItem => ({
    key: entry.key,
    label: entry.label,
    hint: entry.hint,
    section: 'Go to',
    icon: entry.icon,
    target: { to: entry.to },
  }));

  return [...conversations, ...partners, ...pages];
}
