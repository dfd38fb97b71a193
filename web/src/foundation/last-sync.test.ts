import { afterEach, describe, expect, it, vi } from 'vitest';

async function freshLastSync() {
  vi.resetModules();
  return import('./last-sync');
}

describe('last-sync time', () => {
  afterEach(() => vi.useRealTimers());

  it.each(['0', '-5', 'soon', ''])('a stored %j gives none at start', async (stored) => {
    localStorage.setItem('tv.lastSync', stored);
    const { getLastSync } = await freshLastSync();
    expect(getLastSync()).toBeNull();
  });

  it('keeps memory current but writes storage at most every 30 s; clearing writes at once again', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const { markSynced, getLastSync, clearLastSync } = await freshLastSync();
    markSynced();
    vi.setSystemTime(1_029_999);
    markSynced();
    expect(getLastSync()).toBe(1_029_999);
    expect(localStorage.getItem('tv.lastSync')).toBe('1000000');
    vi.setSystemTime(1_030_000);
    markSynced();
    expect(localStorage.getItem('tv.lastSync')).toBe('1030000');

    clearLastSync();
    expect(getLastSync()).toBeNull();
    expect(localStorage.getItem('tv.lastSync')).toBeNull();
    vi.setSystemTime(1_030_001);
    markSynced();
    expect(localStorage.getItem('tv.lastSync')).toBe('1030001');
  });
});
