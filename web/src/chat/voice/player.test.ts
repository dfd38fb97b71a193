import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { messageSchema, type Message } from '../../foundation/schemas';

type Player = typeof import('./player');

/** The parts of an audio element the player uses, driven by the test. */
class FakeAudio extends EventTarget {
  static made: FakeAudio[] = [];
  src = '';
  preload = '';
  currentTime = 0;
  duration = Number.NaN;
  playbackRate = 1;
  paused = true;
  loads = 0;
  refuse: Error | null = null;
  constructor() {
    super();
    FakeAudio.made.push(this);
  }
  play(): Promise<void> {
    if (this.refuse) return Promise.reject(this.refuse);
    this.paused = false;
    return Promise.resolve();
  }
  pause(): void {
    if (this.paused) return;
    this.paused = true;
    this.fire('pause');
  }
  removeAttribute(name: string): void {
    if (name === 'src') this.src = '';
  }
  load(): void {
    this.loads += 1;
  }
  fire(type: string): void {
    this.dispatchEvent(new Event(type));
  }
}

const frames: FrameRequestCallback[] = [];
function runFrame(): void {
  for (const callback of frames.splice(0)) callback(0);
}

let player: Player;
let toasts: typeof import('../../foundation/toast');
let session: typeof import('../../foundation/session');

beforeEach(async () => {
  vi.resetModules();
  FakeAudio.made = [];
  frames.length = 0;
  vi.stubGlobal('Audio', FakeAudio);
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  player = await import('./player');
  toasts = await import('../../foundation/toast');
  session = await import('../../foundation/session');
});

let nextId = 100;
const note = (fields: Record<string, unknown> = {}): Message =>
  messageSchema.parse({ id: nextId++, user: { id: 2 }, type: 'audio', media_url: `https://media.test/${nextId}.m4a`, duration_ms: 10_000, ...fields });

const audio = () => FakeAudio.made[0]!;
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the voice-note player', () => {
  it('plays one note at a time; the previous bubble goes idle at once', async () => {
    const a = note();
    const b = note();
    const bubbleA = renderHook(() => player.useVoicePlayer(a.id));
    const bubbleB = renderHook(() => player.useVoicePlayer(b.id));
    act(() => player.playVoiceNote(a, 1));
    expect(audio().preload).toBe('auto');
    expect(bubbleA.result.current).toMatchObject({ id: a.id, loading: true, durationMs: 10_000 });
    act(() => audio().fire('playing'));
    expect(bubbleA.result.current).toMatchObject({ playing: true, loading: false });
    const idle = bubbleB.result.current;

    act(() => player.playVoiceNote(b, 1));
    expect(FakeAudio.made).toHaveLength(1);
    expect(audio().src).toBe(b.media_url);
    expect(bubbleA.result.current).toBe(player.IDLE_VOICE_STATE);
    expect(bubbleB.result.current).toMatchObject({ id: b.id, playing: false, loading: true });
    expect(idle).toBe(player.IDLE_VOICE_STATE);
  });

  it('follows the element: duration, position while playing, pause and resume', () => {
    const a = note();
    player.playVoiceNote(a, 1);
    audio().duration = 12.5;
    audio().fire('loadedmetadata');
    audio().fire('playing');
    audio().currentTime = 3.2;
    runFrame();
    expect(player.getVoicePlayerState()).toMatchObject({ durationMs: 12_500, positionMs: 3_200 });

    player.toggleVoiceNote(a, 1);
    expect(player.getVoicePlayerState().playing).toBe(false);
    runFrame();
    expect(frames).toHaveLength(0); // the loop stops with playback
    player.toggleVoiceNote(a, 1);
    expect(audio().currentTime).toBe(3.2); // resumes where it stopped
  });

  it('seeks within the current note, or starts another at the point', () => {
    const a = note({ duration_ms: 8_000 });
    player.seekVoiceNote(a, 1, 0.5);
    expect(audio().currentTime).toBe(4);
    expect(player.getVoicePlayerState()).toMatchObject({ id: a.id, positionMs: 4_000 });
    audio().duration = 20;
    audio().fire('loadedmetadata');
    player.seekVoiceNote(a, 1, 1.5);
    expect(player.getVoicePlayerState().positionMs).toBe(20_000);
    expect(audio().currentTime).toBe(20);
  });

  it('cycles the rate, which carries over to the next note', () => {
    player.cycleVoiceRate();
    player.cycleVoiceRate();
    expect(player.getVoicePlayerState().rate).toBe(2);
    player.cycleVoiceRate();
    expect(player.getVoicePlayerState().rate).toBe(1);
    player.cycleVoiceRate();
    player.playVoiceNote(note(), 1);
    expect(audio().playbackRate).toBe(1.5);
  });

  it.each([
    ['a voice note', { type: 'audio' }, true],
    ['a deleted voice note', { type: 'audio', is_deleted: true }, false],
    ['a text', { type: 'text' }, false],
    ['a voice note without a file', { type: 'audio', media_url: null }, false],
  ])('at the end, continues only with %s', (_name, fields, continues) => {
    const a = note();
    const next = note(fields);
    const resolver = vi.fn(() => next);
    player.setNextVoiceNoteResolver(resolver);
    player.playVoiceNote(a, 4);
    audio().fire('playing');
    audio().fire('ended');
    expect(resolver).toHaveBeenCalledWith(4, a.id);
    expect(player.getVoicePlayerState()).toMatchObject({ id: continues ? next.id : null, positionMs: 0 });
    expect(audio().src).toBe(continues ? next.media_url : a.media_url);
  });

  it('a refused start shows one error; an aborted one is silent', async () => {
    // The element is made on the first play: its first start is refused through the class.
    vi.spyOn(FakeAudio.prototype, 'play').mockImplementationOnce(() =>
      Promise.reject(Object.assign(new Error('replaced'), { name: 'AbortError' })),
    );
    player.playVoiceNote(note(), 1);
    await flush();
    expect(toasts.getToasts()).toHaveLength(0);
    audio().refuse = Object.assign(new Error('no'), { name: 'NotSupportedError' });
    player.playVoiceNote(note(), 1);
    await flush();
    expect(toasts.getToasts().map((t) => t.message)).toEqual(["Couldn't play that voice note."]);
    expect(player.getVoicePlayerState()).toMatchObject({ playing: false, loading: false });
    expect(player.getVoicePlayerState().id).not.toBeNull();
  });

  it('stops and releases the download for a deleted note and at sign-out', () => {
    const a = note();
    player.playVoiceNote(a, 1);
    audio().fire('playing');
    player.stopVoiceNoteFor(a.id + 1);
    expect(player.getVoicePlayerState().id).toBe(a.id);
    player.stopVoiceNoteFor(a.id);
    expect(player.getVoicePlayerState()).toMatchObject({ id: null, playing: false, loading: false });
    expect(audio()).toMatchObject({ src: '', loads: 1 });

    session.sessionStore.signIn('t', 'a@b.test');
    player.cycleVoiceRate();
    player.playVoiceNote(note(), 1);
    session.sessionStore.clear();
    expect(player.getVoicePlayerState()).toMatchObject({ id: null, rate: 1.5 });
    expect(audio().loads).toBe(2);
    // An error from the emptied element no longer says anything.
    audio().fire('error');
    expect(toasts.getToasts()).toHaveLength(0);
  });

  it('ignores a note without a file', () => {
    player.playVoiceNote(note({ media_url: null }), 1);
    expect(FakeAudio.made).toHaveLength(0);
  });
});

