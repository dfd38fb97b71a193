// The partners viewed last, newest first, for the quick switcher.
import { readKey, writeKey } from '../../foundation/local-storage';
import type { Partner } from '../../foundation/schemas';

export const MAX_RECENT_PARTNERS = 5;
/** Where they are kept; removed at sign-out. */
export const RECENT_PARTNERS_KEY = 'tv.partners.recent';

export interface RecentPartner {
  id: number;
  company_name: string;
  location: string | null;
  company_logo_full: string | null;
}

function isRecent(entry: unknown): entry is RecentPartner {
  if (typeof entry !== 'object' || entry === null) return false;
  const record = entry as Record<string, unknown>;
  return typeof record.id === 'number' && typeof record.company_name === 'string';
}

export function getRecentPartners(): RecentPartner[] {
  try {
    const parsed: unknown = JSON.parse(readKey(RECENT_PARTNERS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter(isRecent).slice(0, MAX_RECENT_PARTNERS) : [];
  } catch {
    return [];
  }
}

export function rememberRecentPartner(partner: Partner): void {
  const entry: RecentPartner = {
    id: partner.id,
    company_name: partner.company_name,
    location: partner.location ?? null,
    company_logo_full: partner.company_logo_full ?? null,
  };
  const rest = getRecentPartners().filter((recent) => recent.id !== partner.id);
  writeKey(RECENT_PARTNERS_KEY, JSON.stringify([entry, ...rest].slice(0, MAX_RECENT_PARTNERS)));
}
