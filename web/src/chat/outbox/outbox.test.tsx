import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../foundation/api-error';
import type { Message } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import * as toasts from '../../foundation/toast';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { deferred } from '../testing/chat-fixtures';
import * as video from '../video';
import { OutboxProvider, useAllOutbox, useOutbox } from './context';
import type { OutboxShell } from './busy';
import { createOutbox, type Outbox } from './outbox';
import { QuitGuardDialog } from './QuitGuardDialog';
import { SendsPausedError } from './send';
import type { OutboxApi } from './types';

// Every test makes a fresh outbox, with the service, the uploads, the shell
// and the store replaced; the video checks are replaced for all of them.
vi.mock('../video', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../video')>()),
  checkVideoCodecs: vi.fn(async () => {}),
  probeVideo: vi.fn(async () => ({ durationMs: 4000, width: 640, height: 360, poster: null })),
  imageUploadSize: vi.fn(async () => ({ width: 800, height: 600 })),
}));

/**
 * A key-value store like the real one: operations settle in the order they
 * were asked for, here once the test opens its gate; the first `unreadable`
 * reads and `unwritable` writes fail.
 */
function fakeKv(unreadable: number, unwritable: number) {
  const values = new Map<string, unknown>();
  let last: Promise<unknown> = Promise.resolve();
  const inOrder = <T,>(work: () => Promise<T>): Promise<T> => {
    const run = last.then(() => store.gate).then(work);
    last = run;
    return run;
  };
  const store = {
    values,
    gate: Promise.resolve() as Promise<void>,
    read: vi.fn((key: string) =>
      inOrder(async () => {
        if (unreadable === 0) return { ok: true as const, value: values.get(key) };
        unreadable -= 1;
        return { ok: false as const };
      }),
    ),
    set: vi.fn((key: string, value: unknown) =>
      inOrder(async () => {
        if (unwritable > 0) {
          unwritable -= 1;
          return false;
        }
        values.set(key, value);
        return true;
      }),
    ),
    del: vi.fn((key: string) =>
      inOrder(async () => {
        values.delete(key);
        return true;
      }),
    ),
  };
  return store;
}

let outbox: Outbox;
type Mock = ReturnType<typeof vi.fn>;
/** The message request, and what a delivery check asks: the group's newest messages, the member's id, the newest cached id. */
let api: { createMessage: Mock; newestMessages: Mock; ownUserId: Mock; newestKnownId: Mock };
let uploads: { uploadFile: ReturnType<typeof vi.fn> };
let platform: { setSendsPending: ReturnType<typeof vi.fn> };
let kv: ReturnType<typeof fakeKv>;
const session = { sessionStore };

const ADA = 'ada@brindlemoor.test';
const BEA = 'bea@brindlemoor.test';


function sentMessage(id: number): Message {
  return { id, type: 'text', content: `sent ${id}`, reactions: [], user: { id: 1 } } as unknown as Message;
}

const photo = (name: string) => new File(['jpeg'], name, { type: 'image/jpeg' });
const bodies = () => api.createMessage.mock.calls.map((call) => call[1] as Record<string, unknown>);

/**
 * A fresh page's outbox; the store's first `unreadable` reads and `unwritable`
 * writes fail; `newest` answers the delivery checks (none held by default).
 */
async function loadOutbox(
  storedFor: Record<string, unknown[]> = {},
  signedInAs: string | null = ADA,
  unreadable = 0,
  unwritable = 0,
  newest: () => Promise<Message[]> = async () => [],
) {
  if (signedInAs) sessionStore.signIn('token-1', signedInAs);
  else sessionStore.clear();
  kv = fakeKv(unreadable, unwritable);
  for (const [email, items] of Object.entries(storedFor)) kv.values.set(`outbox:${email}`, items);
  api = { createMessage: vi.fn(), newestMessages: vi.fn(newest), ownUserId: vi.fn(async () => 1), newestKnownId: vi.fn(() => null) };
  uploads = { uploadFile: vi.fn() };
  platform = { setSendsPending: vi.fn(async () => {}) };
  outbox = createOutbox({
    kv,
    session: sessionStore,
    api: { ...api, uploadFile: uploads.uploadFile } as unknown as OutboxApi,
    shell: platform as unknown as OutboxShell,
    page: window,
  });
  outbox.start();
  // Lets the start-up restore read the store.
  await act(async () => {});
}

/** Renders inside this test's outbox, rerenders too. */
function renderIn(node: ReactNode) {
  return render(node, { wrapper: ({ children }) => <OutboxProvider outbox={outbox}>{children}</OutboxProvider> });
}

/** The current list, read through the hook's own store. */
function items() {
  let list: ReturnType<typeof useAllOutbox> = [];
  function Probe() {
    list = useAllOutbox();
    return null;
  }
  renderIn(<Probe />).unmount();
  return list;
}


beforeEach(() => {
  installDialogMethods();
  vi.clearAllMocks();
  let urls = 0;
  vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: vi.fn(() => `blob:preview-${++urls}`), revokeObjectURL: vi.fn() }));
});

afterEach(() => {
  // Stops the outbox of this test, so no write of its is still pending in the next.
  outbox.stop();
  session.sessionStore.clear();
  vi.useRealTimers();
});

describe('enqueueFiles', () => {
  it('queues pictures and supported videos and says why other videos are refused', async () => {
    await loadOutbox();
    uploads.uploadFile.mockReturnValue(new Promise(() => {}));
    const big = new File(['x'], 'long.mp4', { type: 'video/mp4' });
    Object.defineProperty(big, 'size', { value: 120 * 1024 * 1024 });
    const reply = { id: 77, type: 'text', content: 'quoted', user: null, media_url: null, thumbnail_url: null, duration_ms: null, is_deleted: false };
    const cases = [
      { files: [photo('a.jpg'), photo('b.jpg'), photo('c.jpg')], queued: 3, toast: undefined },
      { files: [big], queued: 0, toast: 'long.mp4 is over 100 MB — trim or compress it first.' },
      { files: [new File(['%PDF'], 'notes.pdf', { type: 'application/pdf' })], queued: 0, toast: undefined },
      { files: [new File(['RIFF'], 'clip.avi', { type: 'video/x-msvideo' })], queued: 0, toast: 'clip.avi: videos need to be MP4 or MOV (H.264).' },
      { files: [new File(['mov'], 'clip.MOV')], queued: 1, toast: undefined },
    ];
    for (const { files, queued, toast } of cases) {
      const before = toasts.getToasts().length;
      expect(outbox.enqueueFiles(1, files, 'Look at these', reply)).toBe(queued);
      expect(toasts.getToasts().slice(before).map((t) => t.message)).toEqual(toast ? [toast] : []);
    }
    const [first, second, third, mov] = items();
    expect(first).toMatchObject({ kind: 'image', caption: 'Look at these', replyTo: { id: 77 } });
    expect([second!.caption, second!.replyTo, third!.caption]).toEqual([undefined, undefined, undefined]);
    expect(mov).toMatchObject({ kind: 'video', caption: 'Look at these', status: 'queued' });
  });

  it('sends the photos of a batch one after another, each after the previous is posted', async () => {
    await loadOutbox();
    const done = [deferred<Message>(), deferred<Message>(), deferred<Message>()];
    uploads.uploadFile.mockImplementation(async (file: File) => `uploads/${file.name}`);
    let posted = 0;
    api.createMessage.mockImplementation(() => done[posted++]!.promise);
    outbox.enqueueFiles(1, [photo('a.jpg'), photo('b.jpg'), photo('c.jpg')], 'Caption');
    for (let index = 0; index < 3; index++) {
      await waitFor(() => expect(api.createMessage).toHaveBeenCalledTimes(index + 1));
      expect(uploads.uploadFile).toHaveBeenCalledTimes(index + 1);
      done[index]!.resolve(sentMessage(100 + index));
    }
    await waitFor(() => expect(items()).toEqual([]));
    expect(bodies()).toEqual([
      { type: 'image', content: 'Caption', media: { url: 'uploads/a.jpg', width: 800, height: 600 }, reply_to_id: undefined },
      { type: 'image', content: undefined, media: { url: 'uploads/b.jpg', width: 800, height: 600 }, reply_to_id: undefined },
      { type: 'image', content: undefined, media: { url: 'uploads/c.jpg', width: 800, height: 600 }, reply_to_id: undefined },
    ]);
  });

  it('lets a text overtake a video of the same group that is still uploading', async () => {
    await loadOutbox();
    const upload = deferred<string>();
    uploads.uploadFile.mockReturnValue(upload.promise);
    api.createMessage.mockImplementation(async () => sentMessage(1));
    outbox.enqueueFiles(1, [new File(['mp4'], 'clip.mp4', { type: 'video/mp4' })]);
    await waitFor(() => expect(uploads.uploadFile).toHaveBeenCalled());
    outbox.sendText(1, 'quick note');
    upload.resolve('uploads/clip.mp4');
    await waitFor(() => expect(api.createMessage).toHaveBeenCalledTimes(2));
    expect(bodies().map((body) => body.type)).toEqual(['text', 'video']);
    expect(bodies()[1]).toMatchObject({ media: { url: 'uploads/clip.mp4', duration_ms: 4000, width: 640, height: 360 } });
  });

  it('posts nothing for a photo removed while it uploads, and goes on with the next', async () => {
    await loadOutbox();
    const first = deferred<string>();
    uploads.uploadFile.mockReturnValueOnce(first.promise).mockResolvedValueOnce('uploads/b.jpg');
    api.createMessage.mockResolvedValue(sentMessage(5));
    outbox.enqueueFiles(1, [photo('a.jpg'), photo('b.jpg')]);
    await waitFor(() => expect(uploads.uploadFile).toHaveBeenCalledTimes(1));
    outbox.remove(items()[0]!.id);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:preview-1');
    first.resolve('uploads/a.jpg');
    await waitFor(() => expect(api.createMessage).toHaveBeenCalledTimes(1));
    expect(bodies()[0]).toMatchObject({ media: { url: 'uploads/b.jpg' } });
  });

  it('drops a video that other devices cannot play with a toast, and keeps one that fails to probe', async () => {
    await loadOutbox();
    vi.mocked(video.checkVideoCodecs).mockRejectedValueOnce(new video.VideoFormatError('video:hvc1'));
    vi.mocked(video.probeVideo).mockRejectedValueOnce(new Error("This video can't be played here. Send an MP4 or MOV (H.264)."));
    outbox.enqueueFiles(2, [new File(['a'], 'hevc.mov', { type: 'video/quicktime' }), new File(['b'], 'odd.mp4', { type: 'video/mp4' })]);
    await waitFor(() => expect(items()).toHaveLength(1));
    await waitFor(() => expect(items()[0]!.status).toBe('error'));
    expect(items()[0]).toMatchObject({ error: "This video can't be played here. Send an MP4 or MOV (H.264)." });
    expect(toasts.getToasts().map((t) => t.message)).toContain(
      "hevc.mov: This video uses a format other devices can't play — export it as H.264 MP4.",
    );
    expect(api.createMessage).not.toHaveBeenCalled();
  });
});

describe('busy state and the quit question', () => {
  it('tells the shell each time the outbox turns busy or idle', async () => {
    await loadOutbox();
    api.createMessage.mockRejectedValueOnce(new Error('Network error. Check your connection.')).mockResolvedValue(sentMessage(9));
    outbox.sendText(1, 'one');
    await waitFor(() => expect(items()[0]?.status).toBe('error'));
    outbox.retry(items()[0]!.id);
    await waitFor(() => expect(items()).toEqual([]));
    outbox.sendText(1, 'two');
    outbox.sendText(1, 'three');
    await waitFor(() => expect(items()).toEqual([]));
    await waitFor(() =>
      expect(platform.setSendsPending.mock.calls.map((call) => call[0])).toEqual([true, false, true, false, true, false]),
    );
  });

  it('asks before the page is left only while something is on its way', async () => {
    await loadOutbox();
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    api.createMessage.mockRejectedValueOnce(new Error('Refused'));
    outbox.sendText(1, 'one');
    expect(leave()).toBe(true);
    await waitFor(() => expect(items()[0]?.status).toBe('error'));
    expect(leave()).toBe(false);
  });

  it('gives each group its own items and one shared empty list', async () => {
    await loadOutbox();
    api.createMessage.mockReturnValue(new Promise(() => {}));
    outbox.sendText(1, 'for one');
    outbox.sendText(2, 'for two');
    const seen: ReturnType<typeof useOutbox>[] = [];
    function Probe({ groupId }: { groupId: number }) {
      seen.push(useOutbox(groupId));
      return null;
    }
    const view = renderIn(<Probe groupId={1} />);
    view.rerender(<Probe groupId={3} />);
    view.rerender(<Probe groupId={4} />);
    expect(seen[0]!.map((item) => item.content)).toEqual(['for one']);
    expect(seen[1]).toHaveLength(0);
    expect(seen[2]).toBe(seen[1]);
  });

  it('lets the program quit at once when only failed items are left', async () => {
    await loadOutbox();
    api.createMessage.mockRejectedValue(new Error('Refused'));
    outbox.sendText(1, 'one');
    await waitFor(() => expect(items()[0]?.status).toBe('error'));
    expect(outbox.outboxBusy()).toBe(false);
    expect(platform.setSendsPending).toHaveBeenLastCalledWith(false);
    await expect(outbox.confirmPendingSends('quit')).resolves.toBe(true);
  });

  it('answers the older of two requests no and asks the member about the newer', async () => {
    await loadOutbox();
    const sending = deferred<Message>();
    api.createMessage.mockReturnValue(sending.promise);
    renderIn(<QuitGuardDialog />);
    outbox.sendText(1, 'still going');
    let first: Promise<boolean>;
    act(() => {
      first = outbox.confirmPendingSends('update');
    });
    expect(await screen.findByRole('button', { name: 'Restart anyway' })).toBeTruthy();
    let second: Promise<boolean>;
    act(() => {
      second = outbox.confirmPendingSends('quit');
    });
    await expect(first!).resolves.toBe(false);
    expect(screen.getByText("Quitting now will stop them, and they won't be sent. (Choosing Quit again also quits.)")).toBeTruthy();
    // The message goes out while the dialog is open: the dialog waits for the member.
    sending.resolve(sentMessage(3));
    await waitFor(() => expect(outbox.outboxBusy()).toBe(false));
    await expect(outbox.confirmPendingSends('quit')).resolves.toBe(true);
    expect(screen.getByText('Messages are still sending')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Quit anyway' }));
    await expect(second!).resolves.toBe(true);
    await waitFor(() => expect(screen.queryByText('Messages are still sending')).toBeNull());
  });

  it('refuses to send while frozen for an update and leaves a failed item as it is', async () => {
    await loadOutbox();
    api.createMessage.mockRejectedValueOnce(new Error('Refused'));
    outbox.sendText(1, 'one');
    await waitFor(() => expect(items()[0]?.status).toBe('error'));
    outbox.freeze(true);
    const id = items()[0]!.id;
    expect(() => outbox.retry(id)).toThrow(SendsPausedError);
    expect(() => outbox.sendText(1, 'two')).toThrow('Brindlemoor is restarting to update — your message is saved as a draft.');
    expect(() => outbox.enqueueFiles(1, [photo('a.jpg')])).toThrow(SendsPausedError);
    expect(items()).toMatchObject([{ id, status: 'error' }]);
    outbox.freeze(false);
  });
});

describe('the stored outbox', () => {
  const voiceNote = (id: string) => ({ id, groupId: 4, kind: 'audio', file: new Blob(['ogg'], { type: 'audio/ogg' }), durationMs: 3200, waveform: [1, 50, 9], status: 'queued' });

  it('brings back what was waiting as not sent, with a preview, and sends nothing before Retry', async () => {
    await loadOutbox({ [ADA]: [voiceNote('v1'), { id: 't1', groupId: 4, kind: 'text', content: 'hello', status: 'sending' }, { junk: true }] });
    expect(items()).toMatchObject([
      { id: 'v1', kind: 'audio', status: 'error', error: 'Not sent — Brindlemoor closed or you were signed out before it went. Retry to send it.', previewUrl: 'blob:preview-1', durationMs: 3200 },
      { id: 't1', kind: 'text', status: 'error', content: 'hello' },
    ]);
    expect(api.createMessage).not.toHaveBeenCalled();
    expect(uploads.uploadFile).not.toHaveBeenCalled();
    uploads.uploadFile.mockResolvedValue('uploads/v1.ogg');
    api.createMessage.mockResolvedValue(sentMessage(8));
    outbox.retry('v1');
    await waitFor(() => expect(api.createMessage).toHaveBeenCalledTimes(1));
    expect(bodies()[0]).toEqual({ type: 'audio', media: { url: 'uploads/v1.ogg', duration_ms: 3200, waveform: [1, 50, 9] }, reply_to_id: undefined });
  });

  it('writes the list 300 ms after the last change, reduced to what a restart needs', async () => {
    await loadOutbox();
    vi.useFakeTimers();
    api.createMessage.mockReturnValue(new Promise(() => {}));
    uploads.uploadFile.mockReturnValue(new Promise(() => {}));
    outbox.sendText(1, 'first');
    await vi.advanceTimersByTimeAsync(200);
    outbox.enqueueFiles(1, [photo('a.jpg')], 'cap');
    await vi.advanceTimersByTimeAsync(299);
    expect(kv.set).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(kv.set).toHaveBeenCalledTimes(1);
    const stored = kv.values.get(`outbox:${ADA}`) as Record<string, unknown>[];
    expect(stored.map((item) => Object.keys(item).sort())).toEqual([
      ['content', 'groupId', 'id', 'kind', 'queuedAt', 'replyTo', 'status'],
      ['caption', 'file', 'groupId', 'id', 'kind', 'queuedAt', 'replyTo', 'status'],
    ]);
  });

  it('stores a photo whose upload reports progress all the time, and writes it again only for a change it keeps', async () => {
    await loadOutbox();
    const { PERSIST_DEBOUNCE_MS } = await import('./persistence');
    vi.useFakeTimers();
    uploads.uploadFile.mockImplementation(
      (_file: Blob, { onProgress }: { onProgress: (fraction: number) => void }) =>
        new Promise(() => {
          let sent = 0;
          setInterval(() => onProgress(++sent / 100), PERSIST_DEBOUNCE_MS / 3);
        }),
    );
    outbox.enqueueFiles(1, [photo('long.jpg')]);
    await vi.advanceTimersByTimeAsync(PERSIST_DEBOUNCE_MS);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ kind: 'image', status: 'uploading' }]);
    await vi.advanceTimersByTimeAsync(10 * PERSIST_DEBOUNCE_MS);
    expect(kv.set).toHaveBeenCalledTimes(1);
    expect(items()[0]?.progress).toBeGreaterThan(0.2);
  });

  it('keeps the stored outbox when the session expires, and removes it on "Log out"', async () => {
    await loadOutbox();
    api.createMessage.mockReturnValue(new Promise(() => {}));
    outbox.sendText(1, 'written just before the session ran out');
    // The service's 401 clears the session before the debounced write happened.
    session.sessionStore.clear();
    expect(items()).toEqual([]);
    await act(async () => {});
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ kind: 'text', content: 'written just before the session ran out' }]);
    // Signing in again brings it back as not sent.
    session.sessionStore.signIn('token-2', ADA);
    await waitFor(() => expect(items()).toMatchObject([{ status: 'error', content: 'written just before the session ran out' }]));
    // "Log out": the account's outbox leaves this computer.
    await outbox.discardOutbox(ADA);
    session.sessionStore.clear();
    await act(async () => {});
    expect(kv.values.has(`outbox:${ADA}`)).toBe(false);
    session.sessionStore.signIn('token-3', ADA);
    await act(async () => {});
    expect(items()).toEqual([]);
  });

  it('shows another member only that member’s stored items, and ignores answers for the account that left', async () => {
    await loadOutbox({ [BEA]: [{ id: 'b1', groupId: 2, kind: 'text', content: 'from Bea', status: 'queued' }] });
    const late = deferred<Message>();
    api.createMessage.mockReturnValue(late.promise);
    outbox.sendText(1, 'from Ada');
    session.sessionStore.signIn('token-bea', BEA);
    await waitFor(() => expect(items()).toMatchObject([{ id: 'b1', content: 'from Bea' }]));
    late.resolve(sentMessage(1));
    await act(async () => {});
    expect(items().map((item) => item.id)).toEqual(['b1']);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ content: 'from Ada' }]);
  });

  it('writes the stored list before the shell hears that nothing is on its way, and a quit waits for it', async () => {
    await loadOutbox();
    const sent = deferred<Message>();
    api.createMessage.mockReturnValue(sent.promise);
    outbox.sendText(1, 'delivered at the last moment');
    await waitFor(() => expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ content: 'delivered at the last moment' }]));
    const store = deferred<void>();
    kv.gate = store.promise;
    sent.resolve(sentMessage(1));
    await waitFor(() => expect(items()).toEqual([]));
    // Removed at once, not after the debounce; the shell still counts the message as pending.
    expect(kv.del).toHaveBeenCalledWith(`outbox:${ADA}`);
    expect(platform.setSendsPending.mock.calls).toEqual([[true]]);
    let quits: boolean | undefined;
    void outbox.confirmPendingSends('quit').then((answer) => (quits = answer));
    await act(async () => {});
    expect(quits).toBeUndefined();
    store.resolve();
    await waitFor(() => expect(platform.setSendsPending.mock.calls).toEqual([[true], [false]]));
    await waitFor(() => expect(quits).toBe(true));
    expect(kv.values.has(`outbox:${ADA}`)).toBe(false);
  });

  it('never writes over a stored list it could not read, and reads it again, later each time', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    // The start-up read and the first read again fail; the second read again finds the list.
    await loadOutbox({ [ADA]: [{ id: 't0', groupId: 1, kind: 'text', content: 'from before', status: 'sending' }] }, ADA, 2);
    const { PERSIST_DEBOUNCE_MS, STORE_RETRY_MS } = await import('./persistence');
    expect(items()).toEqual([]);
    api.createMessage.mockReturnValue(new Promise(() => {}));
    outbox.sendText(1, 'new');
    const contents = () => items().map((item) => item.content);
    await vi.advanceTimersByTimeAsync(STORE_RETRY_MS);
    expect(kv.read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2 * STORE_RETRY_MS - 1);
    expect(kv.read).toHaveBeenCalledTimes(2);
    expect(contents()).toEqual(['new']);
    await vi.advanceTimersByTimeAsync(1);
    expect(kv.read).toHaveBeenCalledTimes(3);
    expect(contents()).toEqual(['from before', 'new']);
    await vi.advanceTimersByTimeAsync(PERSIST_DEBOUNCE_MS);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ content: 'from before' }, { content: 'new' }]);
    expect(kv.del).not.toHaveBeenCalled();
    for (const [, written] of kv.set.mock.calls) expect(written).toMatchObject([{ id: 't0' }, {}]);
  });

  it('writes a list that the store failed to keep again, later each time', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await loadOutbox({}, ADA, 0, 2);
    const { PERSIST_DEBOUNCE_MS, STORE_RETRY_MS } = await import('./persistence');
    api.createMessage.mockReturnValue(new Promise(() => {}));
    outbox.sendText(1, 'kept');
    await vi.advanceTimersByTimeAsync(PERSIST_DEBOUNCE_MS);
    expect(kv.set).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(STORE_RETRY_MS + PERSIST_DEBOUNCE_MS);
    expect(kv.set).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2 * STORE_RETRY_MS + PERSIST_DEBOUNCE_MS - 1);
    expect(kv.values.has(`outbox:${ADA}`)).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ content: 'kept' }]);
    await vi.advanceTimersByTimeAsync(10 * STORE_RETRY_MS);
    expect(kv.set).toHaveBeenCalledTimes(3);
  });
});

describe('nothing delivered is offered again', () => {
  const NOT_SENT = 'Not sent — Brindlemoor closed or you were signed out before it went. Retry to send it.';
  const NETWORK = 'Network error. Check your connection.';
  /** The member's (id 1) own message as the service keeps it, created a moment after now. */
  const held = (id: number, fields: Record<string, unknown>) =>
    ({ id, type: 'text', user: { id: 1 }, reactions: [], reply_to: null, created_at: new Date(Date.now() + 1000).toISOString(), ...fields }) as unknown as Message;
  // Read straight from the outbox inside a wait: rendering a probe there changes the page, which runs the wait's check again at once.
  const listed = () => outbox.get();
  const stored = (content: string) => ({ id: 't1', groupId: 4, kind: 'text', content, status: 'sending', queuedAt: Date.now() - 5000 });

  it.each([
    ['restored after "Quit anyway" or a restart', true],
    ['restored, and the service does not hold it', false],
  ])('%s: looked for before it shows as not sent', async (_, holds) => {
    const service = deferred<Message[]>();
    await loadOutbox({ [ADA]: [stored('on its way at the quit')] }, ADA, 0, 0, () => service.promise);
    // Looked for while it shows as sending, never as not sent.
    expect(items()).toMatchObject([{ id: 't1', status: 'sending' }]);
    expect(api.newestMessages).toHaveBeenCalledWith(4);
    service.resolve(holds ? [held(50, { content: 'on its way at the quit' })] : []);
    if (holds) {
      await waitFor(() => expect(listed()).toEqual([]));
      expect(kv.values.has(`outbox:${ADA}`)).toBe(false);
    } else {
      await waitFor(() => expect(listed()).toMatchObject([{ id: 't1', status: 'error', error: NOT_SENT }]));
    }
    expect(api.createMessage).not.toHaveBeenCalled();
  });

  it('after a 401 and a sign-in of the same member, a send the service took is not offered again', async () => {
    await loadOutbox();
    const late = deferred<Message>();
    api.createMessage.mockReturnValue(late.promise);
    outbox.sendText(4, 'sent as the session ran out');
    // Another request's 401 ends the session while this one is on its way; its answer is never taken.
    session.sessionStore.clear();
    late.resolve(held(60, { content: 'sent as the session ran out' }));
    api.newestMessages.mockResolvedValue([held(60, { content: 'sent as the session ran out' })]);
    session.sessionStore.signIn('token-2', ADA);
    await waitFor(() => expect(api.newestMessages).toHaveBeenCalled());
    await waitFor(() => expect(kv.values.has(`outbox:${ADA}`)).toBe(false));
    expect(items()).toEqual([]);
    expect(api.createMessage).toHaveBeenCalledTimes(1);
  });

  it('a dropped answer: a text and a photo the service stored are delivered; one it did not store waits for Retry, which looks again first', async () => {
    await loadOutbox();
    const shown = () => listed().map((item) => [item.content ?? item.caption, item.status, item.error]);
    const dropped = () => Promise.reject(new ApiError(NETWORK, 0));
    api.createMessage.mockImplementation(dropped);
    uploads.uploadFile.mockResolvedValue('uploads/1/5c1e.jpg');
    api.newestMessages.mockResolvedValue([
      held(70, { content: 'stored, answer lost' }),
      held(71, { type: 'image', content: 'a view', media_url: 'http://127.0.0.1:8787/storage/uploads/1/5c1e.jpg' }),
    ]);
    outbox.sendText(4, 'stored, answer lost');
    outbox.enqueueFiles(4, [photo('view.jpg')], 'a view');
    outbox.sendText(4, 'never reached it');
    await waitFor(() => expect(shown()).toEqual([['never reached it', 'error', NETWORK]]));
    expect(api.createMessage).toHaveBeenCalledTimes(3);

    // Retry looks again: the service took it after all, so it is not posted twice.
    api.newestMessages.mockResolvedValue([held(72, { content: 'never reached it' })]);
    outbox.retry(items()[0]!.id);
    await waitFor(() => expect(shown()).toEqual([]));
    expect(api.createMessage).toHaveBeenCalledTimes(3);

    // Offline: the check cannot be made, and the item waits with its failure.
    outbox.sendText(4, 'offline');
    api.newestMessages.mockRejectedValue(new ApiError(NETWORK, 0));
    await waitFor(() => expect(shown()).toEqual([['offline', 'error', NETWORK]]));
    // Back online and not there: Retry posts it.
    api.newestMessages.mockResolvedValue([]);
    api.createMessage.mockResolvedValue(held(80, { content: 'offline' }));
    outbox.retry(items()[0]!.id);
    await waitFor(() => expect(shown()).toEqual([]));
    expect(api.createMessage).toHaveBeenCalledTimes(5);
  });

  it('a delivery leaves the stored list at once while another item is still uploading', async () => {
    await loadOutbox();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    uploads.uploadFile.mockReturnValue(new Promise(() => {}));
    const sent = deferred<Message>();
    api.createMessage.mockReturnValue(sent.promise);
    outbox.enqueueFiles(4, [photo('slow.jpg')]);
    outbox.sendText(4, 'quick');
    await vi.advanceTimersByTimeAsync(300);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ kind: 'image' }, { content: 'quick' }]);
    sent.resolve(held(90, { content: 'quick' }));
    // No time passes: the write does not wait for the debounce.
    await vi.advanceTimersByTimeAsync(0);
    expect(kv.values.get(`outbox:${ADA}`)).toMatchObject([{ kind: 'image', status: 'uploading' }]);
    expect((kv.values.get(`outbox:${ADA}`) as unknown[]).length).toBe(1);
  });
});
