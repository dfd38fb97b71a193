// The outbox against the local service on a network (answers 100 ms ± 50 % on
// their way): a message whose answer the page never took, because the member
// quit, the session ended or the connection dropped while it travelled, is
// found at the service and never offered again as not sent.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../../foundation/session';
import { serviceCall, setFaults, stopTestService, tokenFor, MEMBER_EMAIL } from '../../foundation/testing/test-service';
import { createMessage } from '../api';
import { pageDeliveryLookup } from './lookup';
import { createOutbox, type Outbox } from './outbox';
import type { OutboxKv } from './persistence';
import type { OutboxItem } from './types';

vi.mock('@deployment', async () => {
  const service = await import('../../foundation/testing/test-service');
  return service.deploymentForTestService();
});

const NETWORK = { base_ms: 100, jitter: 0.5, seed: 11 };
const GROUP = 7;
const MESSAGES = `api/chat-groups/${GROUP}/messages`;
const WAIT_MS = 15_000;

async function until<T>(read: () => T | null | undefined | false | Promise<T | null | undefined | false>, what: string): Promise<T> {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** The browser's key-value store as the outbox sees it: kept across the outboxes of one test, as across a restart. */
function memoryKv(): OutboxKv & { reads: number } {
  const values = new Map<string, unknown>();
  const kv = {
    reads: 0,
    read: async (key: string) => {
      kv.reads += 1;
      return { ok: true as const, value: values.get(key) };
    },
    set: async (key: string, value: unknown) => (values.set(key, value), true),
    del: async (key: string) => (values.delete(key), true),
  };
  return kv;
}

let token: string;
const outboxes: Outbox[] = [];

interface Page {
  outbox: Outbox;
  /** Every item the page has shown as failed. */
  failed: OutboxItem[];
  /** The texts of every item the page has shown. */
  shown: Set<string>;
}

/** One page's outbox, as the program makes it, with what it showed. */
function pageOutbox(kv: OutboxKv): Page {
  const outbox = createOutbox({
    kv,
    session: sessionStore,
    api: { createMessage, uploadFile: () => Promise.reject(new Error('no uploads here')), ...pageDeliveryLookup },
    shell: { setSendsPending: async () => {} },
  });
  const page: Page = { outbox, failed: [], shown: new Set() };
  outbox.subscribe(() => {
    for (const item of outbox.get()) {
      page.shown.add(item.content ?? '');
      if (item.status === 'error') page.failed.push(item);
    }
  });
  outboxes.push(outbox);
  outbox.start();
  return page;
}

/** Until the page has shown the item and it has gone, or the page shows a failure. */
function settled(page: Page, content: string): Promise<true> {
  return until(() => page.failed.length > 0 || (page.shown.has(content) && page.outbox.get().length === 0), 'the item to settle');
}

/** How many times the service holds the member's message with this text. */
async function heldAtService(content: string): Promise<number> {
  const page = await serviceCall('GET', MESSAGES, { token });
  return (page.body.data as { content: string | null }[]).filter((message) => message.content === content).length;
}

beforeAll(async () => {
  token = await tokenFor(MEMBER_EMAIL);
});

afterEach(async () => {
  for (const outbox of outboxes.splice(0)) outbox.stop();
  sessionStore.clear();
  await setFaults({});
});

afterAll(stopTestService);

describe('a delivered send whose answer was never taken', () => {
  it('restored after "Quit anyway": found at the service, not offered again', async () => {
    await setFaults({ network: NETWORK });
    sessionStore.signIn(token, MEMBER_EMAIL);
    const kv = memoryKv();
    const before = pageOutbox(kv);
    await until(() => kv.reads === 1, 'the stored list to be read');
    const content = `on its way at the quit ${Date.now()}`;
    before.outbox.sendText(GROUP, content);
    // The member quits while the answer travels: the dialog's "Quit anyway", then the program ends.
    const quitting = before.outbox.confirmPendingSends('quit');
    before.outbox.answerPendingSends(true);
    expect(await quitting).toBe(true);
    expect(before.outbox.get()).toMatchObject([{ content, status: 'sending' }]);
    before.outbox.stop();
    await until(async () => (await heldAtService(content)) === 1, 'the service to store the message');

    const after = pageOutbox(kv);
    await settled(after, content);
    expect(after.failed).toEqual([]);
    expect(await heldAtService(content)).toBe(1);
  });

  it('after the session ended while it travelled and the same member signed in again', async () => {
    await setFaults({ network: NETWORK });
    sessionStore.signIn(token, MEMBER_EMAIL);
    const kv = memoryKv();
    const page = pageOutbox(kv);
    const { outbox, failed } = page;
    // A page signed in for a while: its stored list has been read.
    await until(() => kv.reads === 1, 'the stored list to be read');
    const content = `sent as the session ran out ${Date.now()}`;
    outbox.sendText(GROUP, content);
    // Another request's 401 ends the session while the answer is on its way.
    sessionStore.clear();
    await until(async () => (await heldAtService(content)) === 1, 'the service to store the message');
    page.shown.clear();
    sessionStore.signIn(await tokenFor(MEMBER_EMAIL), MEMBER_EMAIL);
    await settled(page, content);
    expect(failed).toEqual([]);
    expect(await heldAtService(content)).toBe(1);
  });

  it('after the connection dropped once the service had stored it', async () => {
    await setFaults({ network: NETWORK, drop_answer: [{ path: MESSAGES, method: 'POST', times: 1 }] });
    sessionStore.signIn(token, MEMBER_EMAIL);
    const page = pageOutbox(memoryKv());
    const content = `stored, answer lost ${Date.now()}`;
    page.outbox.sendText(GROUP, content);
    await settled(page, content);
    expect(page.failed).toEqual([]);
    expect(await heldAtService(content)).toBe(1);
  });
});
