// When the app last heard from the service, written the way the offline banner says it.
const SIX_DAYS_MS = 518_400_000;

export function formatLastSync(time: number, now: number = Date.now()): string {
  const date = new Date(time);
  const clock = date.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  if (date.toDateString() === new Date(now).toDateString()) return clock;
  if (now - time < SIX_DAYS_MS) return `${date.toLocaleDateString(undefined, { weekday: 'short' })} ${clock}`;
  return `${date.toLocaleDateString(undefined, { day: 'numeric', month: 'short' })} ${clock}`;
}
