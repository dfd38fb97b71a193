// Local storage that never throws: a failing read gives null, a failing write
// or removal is skipped (storage can be disabled, full or denied).

export function readKey(key: string): string | null {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes the value, or removes the key when the value is null. */
export function writeKey(key: string, value: string | null): void {
  try {
    if (value === null) globalThis.localStorage.removeItem(key);
    else globalThis.localStorage.setItem(key, value);
  } catch {
    // Storage unavailable: the value lives in memory only.
  }
}
