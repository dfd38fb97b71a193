// One outbox: the list, its persistence, the account it follows, the sends and
// the quit question, made from what it needs and started by its owner.
// Making it starts nothing; `start` follows the session, `stop` lets go.
import { createAccountFollow, type OutboxSession } from './account';
import { reportBusy, type OutboxShell } from './busy';
import { createDelivery, type Delivery } from './delivery';
import { createGeneration } from './generation';
import { createPersistence, NOT_SENT_TEXT, type OutboxKv } from './persistence';
import { createQuitGuard, type QuitGuard } from './quit-guard';
import { createSending, type Sending } from './send';
import { createOutboxList, type OutboxList } from './store';
import type { OutboxApi } from './types';
import { installUnloadGuard } from './unload-guard';
import { createGroupWorkers } from './worker';

export interface OutboxDeps {
  kv: OutboxKv;
  session: OutboxSession;
  api: OutboxApi;
  shell: OutboxShell;
  /** The page whose leaving asks first while something is on its way. */
  page?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
}

export interface Outbox extends Sending, QuitGuard, Pick<OutboxList, 'get' | 'forGroup' | 'subscribe'> {
  /** True when any item is queued, uploading or sending. */
  outboxBusy(): boolean;
  /**
   * "Log out": the account's unsent messages leave this computer with it. Call
   * it with the address being logged out, before or after the session is
   * cleared; a sign-out that the service forced (an expired session) keeps them.
   */
  discardOutbox(email: string | null): Promise<void>;
  /** Follows the session from now on: the signed-in account's stored list comes back. */
  start(): void;
  /**
   * Lets go of the account as an expired session would (what is unsent stays
   * stored for the next sign-in), ends its timers and stops following.
   */
  stop(): void;
}

export function createOutbox({ kv, session, api, shell, page }: OutboxDeps): Outbox {
  const list = createOutboxList();
  const generation = createGeneration();
  // Restored items whose request was out are looked for at the service before they show as not sent.
  const lookFor = (ids: readonly string[]) => void delivery.settleUnanswered(ids, NOT_SENT_TEXT);
  const persistence = createPersistence(kv, list, generation, lookFor);
  const delivery: Delivery = createDelivery(list, generation, persistence, api);
  const account = createAccountFollow(session, list, persistence, generation);
  const workers = createGroupWorkers(list, generation, api, delivery);
  const sending = createSending(list, generation, api, workers, delivery);
  const quitGuard = createQuitGuard(list, persistence);
  let stops: (() => void)[] | null = null;

  return {
    ...sending,
    ...quitGuard,
    get: list.get,
    forGroup: list.forGroup,
    subscribe: list.subscribe,
    outboxBusy: list.busy,
    discardOutbox: persistence.discard,
    start() {
      if (stops) return;
      // Persistence hears a change before the busy report, which may flush it.
      stops = [list.subscribe(persistence.persist), reportBusy(list, persistence, shell)];
      if (page) stops.push(installUnloadGuard(page, list.busy));
      account.start();
    },
    stop() {
      if (!stops) return;
      // Letting go of the account empties the list, which the busy report still tells the shell.
      account.stop();
      for (const stop of stops) stop();
      stops = null;
    },
  };
}
