import { describe, expect, it, vi } from 'vitest';
import { badgeFont, badgeText, createBadgeLoop, renderTaskbarBadge } from './taskbar-badge';

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('badge loop', () => {
  it('renders one count at a time and skips counts that went stale during a render', async () => {
    const rendered: number[] = [];
    const pending: ReturnType<typeof deferred>[] = [];
    const setBadge = createBadgeLoop((n) => {
      rendered.push(n);
      const step = deferred();
      pending.push(step);
      return step.promise;
    });
    const first = setBadge(1);
    void setBadge(2);
    void setBadge(3);
    expect(rendered).toEqual([1]);
    pending[0]!.resolve();
    await vi.waitFor(() => expect(rendered).toEqual([1, 3]), { timeout: 1000 });
    pending[1]!.resolve();
    await first;
    await setBadge(3.9); // already shown
    expect(rendered).toEqual([1, 3]);
  });

  it('draws a count again after its render failed', async () => {
    const rendered: number[] = [];
    let fail = true;
    const setBadge = createBadgeLoop(async (n) => {
      rendered.push(n);
      if (fail) throw new Error('canvas lost');
    });
    await setBadge(5);
    fail = false;
    await setBadge(5);
    await setBadge(5);
    expect(rendered).toEqual([5, 5]);
  });
});

describe('badge drawing', () => {
  it.each([
    [7, '7', 21],
    [42, '42', 17],
    [99, '99', 17],
    [100, '99+', 13],
    [250, '99+', 13],
  ])('%d is drawn as %j at %d px', (n, text, px) => {
    expect(badgeText(n)).toBe(text);
    expect(badgeFont(text)).toBe(`bold ${px}px "Segoe UI", sans-serif`);
  });

  it('0 removes the overlay; no drawing context or no encoded image sends nothing', async () => {
    const invoke = vi.fn(async () => null);
    await renderTaskbarBadge(0, invoke);
    expect(invoke.mock.calls).toEqual([[{ png: null }]]);

    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    await renderTaskbarBadge(3, invoke);

    const context = { beginPath() {}, arc() {}, fill() {}, fillText() {} };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(
      context as unknown as CanvasRenderingContext2D,
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((callback) => callback(null));
    await renderTaskbarBadge(3, invoke);
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});
