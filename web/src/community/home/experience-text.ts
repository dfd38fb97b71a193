// The lines an event card reads.
import type { Experience } from '../../foundation/schemas';

export function experienceDateText(event: Experience): string {
  if (!event.start_date && !event.date_range) return 'Date coming soon';
  return [event.date_range, event.time_range].filter(Boolean).join(' · ');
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
