// The lines an event card reads.
import type { Experience } from '../../foundation/schemas';

/** The date line in its two parts (the time part null when there is none). */
export function experienceDateParts(event: Experience): { date: string; time: string | null } {
  if (!event.start_date && !event.date_range) return { date: 'Date coming soon', time: null };
  const parts = [event.date_range, event.time_range].filter((part): part is string => Boolean(part));
  return parts.length === 2 ? { date: parts[0]!, time: parts[1]! } : { date: parts[0] ?? '', time: null };
}

export function experienceDateText(event: Experience): string {
  const { date, time } = experienceDateParts(event);
  return time === null ? date : `${date} · ${time}`;
}

export function experiencePlace(event: Experience): string | null {
  if (event.is_virtual) return 'Online';
  return event.location || event.city || null;
}

export type ExperienceStatus = { text: string; tone: 'red' | 'gold' | 'muted' } | null;

export function experienceStatus(event: Experience): ExperienceStatus {
  if (event.is_sold_out) return { text: 'Sold out', tone: 'red' };
  if (event.is_emberline_early_access) return { text: 'Emberline early access', tone: 'gold' };
  if (event.capacity_status && event.capacity_status !== 'open' && event.capacity_label) {
    return { text: event.capacity_label, tone: 'muted' };
  }
  return null;
}

export function experienceLabel(event: Experience): string {
  const place = experiencePlace(event);
  return `${event.title}. ${experienceDateText(event)}${place ? `, ${place}` : ''}. ${event.is_sold_out ? 'Sold out. ' : ''}Opens in your browser.`;
}

/** A topic's name as the home page shows it: first letter upper case, the rest lower. */
export function topicLabel(name: string): string {
  return name.charAt(0).toUpperCase() + name.slice(1).toLowerCase();
}
