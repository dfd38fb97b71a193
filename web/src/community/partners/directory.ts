// The directory's order and grouping, and what a partner's addresses become.
import { safeHttpUrl } from '../../foundation/url-safety';
import type { Partner } from '../../foundation/schemas';

export const DIRECTORY_LETTERS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ', '#'] as const;
export const FAVOURITES_LETTER = '★';

export interface PartnerGroup {
  letter: string;
  partners: Partner[];
}

const byName = new Intl.Collator(undefined, { sensitivity: 'base' });

export function directoryLetter(name: string): string {
  const first = name.trim().charAt(0).toUpperCase();
  return first >= 'A' && first <= 'Z' && first.length === 1 ? first : '#';
}

export function sortPartners(partners: readonly Partner[]): Partner[] {
  return [...partners].sort((a, b) => byName.compare(a.company_name, b.company_name));
}

function matches(partner: Partner, query: string): boolean {
  return [partner.company_name, partner.location, partner.description, partner.quillfen_reward].some((field) =>
    (field ?? '').toLowerCase().includes(query),
  );
}

export function groupPartnersByLetter(partners: readonly Partner[], query: string): PartnerGroup[] {
  const needle = query.trim().toLowerCase();
  const groups = new Map<string, Partner[]>();
  for (const partner of partners) {
    if (needle !== '' && !matches(partner, needle)) continue;
    const letter = directoryLetter(partner.company_name);
    const group = groups.get(letter);
    if (group) group.push(partner);
    else groups.set(letter, [partner]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a === '#' ? 1 : b === '#' ? -1 : byName.compare(a, b)))
    .map(([letter, list]) => ({ letter, partners: list }));
}

const HTTP_SCHEME = /^https?:\/\//i;
// A scheme, but not a host followed by its port ("example.com:8080").
const OTHER_SCHEME = /^[a-z][a-z\d+.-]*:(?!\d)/i;

/**
 * The address a partner's website opens: a bare host (even one that begins
 * with "http", such as "httpbin.org") gets "https://" in front; any other
 * scheme is refused.
 */
export function partnerWebsiteUrl(link: string | null | undefined): string | null {
  const text = (link ?? '').trim();
  if (text === '') return null;
  if (HTTP_SCHEME.test(text)) return safeHttpUrl(text);
  if (OTHER_SCHEME.test(text)) return null;
  return safeHttpUrl(`https://${text}`);
}

export function isPdfAddress(url: string): boolean {
  return /\.pdf(?:\?.*)?$/i.test(url);
}
