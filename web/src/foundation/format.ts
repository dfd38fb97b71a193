// Dates and ages as the member sees them (in the web view's locale and time
// zone), initials for avatars without a picture, plural words, class lists.

const MINUTE_MS = 60_000;

let formats: {
  time: Intl.DateTimeFormat;
  dayMonth: Intl.DateTimeFormat;
  dayMonthYear: Intl.DateTimeFormat;
  dateTime: Intl.DateTimeFormat;
} | null = null;

/** Made on first use, in the locale and time zone in force then. */
function dateFormats() {
  formats ??= {
    time: new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: '2-digit' }),
    dayMonth: new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short' }),
    dayMonthYear: new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', year: '2-digit' }),
    dateTime: new Intl.DateTimeFormat(undefined, {
      day: 'numeric',
      month: 'short',
      year: 'numeric',
      hour: 'numeric',
      minute: '2-digit',
    }),
  };
  return formats;
}

export function parseDate(text: string | null | undefined): Date | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function isSameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

export function formatTime(text: string | null | undefined): string {
  const date = parseDate(text);
  return date ? dateFormats().time.format(date) : '';
}

export function formatDateTime(text: string | null | undefined): string {
  const date = parseDate(text);
  return date ? dateFormats().dateTime.format(date) : '';
}

export function formatRelativeTime(text: string | null | undefined): string {
  const date = parseDate(text);
  if (!date) return '';
  const now = new Date();
  const minutes = Math.floor((now.getTime() - date.getTime()) / MINUTE_MS);
  if (minutes < 1) return 'now';
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days === 1) return 'Yesterday';
  if (days < 7) return `${days}d`;
  const { dayMonth, dayMonthYear } = dateFormats();
  return (date.getFullYear() === now.getFullYear() ? dayMonth : dayMonthYear).format(date);
}

/** The first letters of the first two words; whole characters, so an emoji stays whole. */
export function initials(name: string | null | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean).slice(0, 2);
  if (words.length === 0) return '?';
  return words.map((word) => String.fromCodePoint(word.codePointAt(0)!)).join('').toUpperCase();
}

export function pluralize(count: number, singular: string, plural = `${singular}s`): string {
  return `${count} ${count === 1 ? singular : plural}`;
}

export function classNames(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(' ');
}
