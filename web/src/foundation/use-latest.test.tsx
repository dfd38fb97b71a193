import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it } from 'vitest';
import { useLatest } from './use-latest';

const globals = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
const wasAct = globals.IS_REACT_ACT_ENVIRONMENT;
afterEach(() => {
  globals.IS_REACT_ACT_ENVIRONMENT = wasAct;
});

it('holds the value on screen for an event that comes before the effects after paint have run', async () => {
  // A render scheduled from outside any event, as when a stored value has been read, and a
  // listener called the moment the page shows it: the latest value must already be there.
  globals.IS_REACT_ACT_ENVIRONMENT = false;
  let show: (value: string) => void = () => {};
  let latest: { current: string } = { current: '' };
  function Probe() {
    const [value, setValue] = useState('loading');
    show = setValue;
    latest = useLatest(value);
    return <output>{value}</output>;
  }
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  try {
    root.render(<Probe />);
    await expect.poll(() => host.textContent).toBe('loading');
    const seen = new Promise<string>((resolve) => {
      const observer = new MutationObserver(() => {
        observer.disconnect();
        resolve(latest.current);
      });
      observer.observe(host, { subtree: true, childList: true, characterData: true });
    });
    setTimeout(() => show('loaded'));
    expect(await seen).toBe('loaded');
  } finally {
    root.unmount();
    host.remove();
  }
});
