// The banner's update check: once shortly after start, then every six hours.
// "Later" hides the banner until the page is loaded again, whatever later
// checks find.
import { useCallback, useEffect, useState } from 'react';
import { isDesktop } from '../../foundation/platform';
import { checkForUpdate } from './check';
import { UPDATE_CHECK_INTERVAL_MS } from './update-handle';
import { useUpdateState } from './use-update-state';

export const FIRST_CHECK_DELAY_MS = 4_000;

let dismissedForPage = false;
const dismissListeners = new Set<() => void>();

export function useBackgroundUpdate() {
  const { update, installing, progress, error, offer } = useUpdateState();
  const [dismissed, setDismissed] = useState(dismissedForPage);

  useEffect(() => {
    const onDismiss = () => setDismissed(true);
    dismissListeners.add(onDismiss);
    return () => {
      dismissListeners.delete(onDismiss);
    };
  }, []);

  const check = useCallback(async () => {
    if (!isDesktop) return;
    try {
      const found = await checkForUpdate();
      if (found) offer(found);
    } catch {
      // A failed background check waits for the next one.
    }
  }, [offer]);

  useEffect(() => {
    if (!isDesktop) return;
    const first = setTimeout(() => void check(), FIRST_CHECK_DELAY_MS);
    const every = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [check]);

  const dismiss = useCallback(() => {
    dismissedForPage = true;
    for (const listener of [...dismissListeners]) listener();
  }, []);

  return { update: dismissed ? null : update, installing, progress, error, dismiss, check };
}
