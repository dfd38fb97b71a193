import { PARTNER_EVENTS_URL } from '../../foundation/config';

/** Orrinfold's membership page, on the same site as its events. */
export const MEMBERSHIP_SITE_URL = new URL('/emberline', PARTNER_EVENTS_URL).href;

/** The button's label: the address without its scheme. */
export function membershipSiteLabel(url: string = MEMBERSHIP_SITE_URL): string {
  const parsed = new URL(url);
  return `${parsed.host}${parsed.pathname} ↗`;
}

/** " — 3 years and counting", or nothing when the years are unknown or 0. */
export function yearsText(years: number | null | undefined): string {
  if (!years) return '';
  return ` — ${years} ${years === 1 ? 'year' : 'years'} and counting`;
}
