// The question before quitting or restarting to update while messages are on
// their way. At most one request is open; a newer one answers the older no.
import { createStore, type Store } from '../../foundation/store';
import type { Persistence } from './persistence';
import type { OutboxList } from './store';
import type { QuitReason } from './types';

interface OpenRequest {
  reason: QuitReason;
  resolve: (confirmed: boolean) => void;
}

export interface QuitGuard {
  /**
   * True when nothing is queued, uploading or sending; otherwise the member's
   * answer. A yes waits until the list as it stands is stored, so that the
   * program does not go with a change of the last moments unwritten.
   */
  confirmPendingSends(reason: QuitReason): Promise<boolean>;
  /** The dialog's answer to the open request. */
  answerPendingSends(confirmed: boolean): void;
  /** The reason of the open request, or null. */
  readonly pendingQuestion: Pick<Store<QuitReason | null>, 'get' | 'subscribe'>;
}

export function createQuitGuard(list: OutboxList, persistence: Persistence): QuitGuard {
  const open = createStore<OpenRequest | null>(null);

  function ask(reason: QuitReason): Promise<boolean> {
    return new Promise((resolve) => {
      const earlier = open.get();
      open.set({ reason, resolve });
      earlier?.resolve(false);
    });
  }

  return {
    async confirmPendingSends(reason) {
      const go = list.busy() ? await ask(reason) : true;
      if (go) await persistence.flush();
      return go;
    },
    answerPendingSends(confirmed) {
      const request = open.get();
      if (!request) return;
      open.set(null);
      request.resolve(confirmed);
    },
    pendingQuestion: {
      get: () => open.get()?.reason ?? null,
      subscribe: open.subscribe,
    },
  };
}
