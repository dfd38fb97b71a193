// Reading what came from outside (storage, the service, the realtime server):
// an object with named fields, not null and not a list.
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
