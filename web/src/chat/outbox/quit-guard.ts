// The question before quitting or restarting to update while messages are on
// their way. At most one request is open; a newer one answers the older no.
import { useSyncExternalStore } from 'react';
import { createStore } from '../../foundation/store';
import { flushOutbox } from './persistence';
import { outboxBusy } from './store';
import type { QuitReason } from './types';

interface OpenRequest {
  reason: QuitReason;
  resolve: (confirmed: boolean) => void;
}

const open = createStore<OpenRequest | null>(null);

function ask(reason: QuitReason): Promise<boolean> {
  return new Promise((resolve) => {
    const earlier = open.get();
    open.set({ reason, resolve });
    earlier?.resolve(false);
  });
}

/**
 * True when nothing is queued, uploading or sending; otherwise the member's
 * answer. A yes waits until the list as it stands is stored, so that the
 * program does not go with a change of the last moments unwritten.
 */
export async function confirmPendingSends(reason: QuitReason): Promise<boolean> {
  const go = outboxBusy() ? await ask(reason) : true;
  if (go) await flushOutbox();
  return go;
}

/** The dialog's answer to the open request. */
export function answerPendingSends(confirmed: boolean): void {
  const request = open.get();
  if (!request) return;
  open.set(null);
  request.resolve(confirmed);
}

/** The reason of the open request, or null. */
export function usePendingSendsQuestion(): QuitReason | null {
  return useSyncExternalStore(
    open.subscribe,
    () => open.get()?.reason ?? null,
    () => null,
  );
}
