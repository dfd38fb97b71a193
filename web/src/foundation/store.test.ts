import { describe, expect, it, vi } from 'vitest';
import { createStore } from './store';

describe('store', () => {
  it('tells subscribers of a change once, of an identical value never, and no longer after they leave', () => {
    const store = createStore({ n: 1 });
    const heard = vi.fn();
    const leave = store.subscribe(heard);
    store.set((previous) => ({ n: previous.n + 1 }));
    store.set(store.get());
    expect(heard).toHaveBeenCalledTimes(1);
    expect(store.get()).toEqual({ n: 2 });
    leave();
    store.set({ n: 3 });
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it('a subscriber leaving while being told does not skip the next', () => {
    const store = createStore(0);
    const second = vi.fn();
    const leave = store.subscribe(() => leave());
    store.subscribe(second);
    store.set(1);
    expect(second).toHaveBeenCalledTimes(1);
  });
});
