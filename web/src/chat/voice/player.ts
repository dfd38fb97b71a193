// One audio element for the whole page plays voice notes, one at a time, and a
// small store tells each voice bubble whether it is the one playing.
import { useCallback, useSyncExternalStore } from 'react';
import { sessionStore } from '../../foundation/session';
import type { Message } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';

export const PLAYBACK_RATES = [1, 1.5, 2] as const;
export type PlaybackRate = (typeof PLAYBACK_RATES)[number];

export interface VoicePlayerState {
  id: number | null;
  playing: boolean;
  positionMs: number;
  durationMs: number;
  rate: PlaybackRate;
  loading: boolean;
}

/** What every bubble that is not current sees: one object, so they do not re-render. */
export const IDLE_VOICE_STATE: Readonly<VoicePlayerState> = Object.freeze({
  id: null,
  playing: false,
  positionMs: 0,
  durationMs: 0,
  rate: 1,
  loading: false,
});

export type NextVoiceNoteResolver = (groupId: number, messageId: number) => Message | null | undefined;

const PLAY_FAILED = "Couldn't play that voice note.";

let state: VoicePlayerState = { ...IDLE_VOICE_STATE };
const listeners = new Set<() => void>();
let audio: HTMLAudioElement | null = null;
let current: { message: Message; groupId: number } | null = null;
let frame: number | null = null;
let resolveNext: NextVoiceNoteResolver | null = null;

function setState(changes: Partial<VoicePlayerState>): void {
  const wasPlaying = state.playing;
  state = { ...state, ...changes };
  if (state.playing && !wasPlaying) startPositionLoop();
  for (const listener of [...listeners]) listener();
}

function startPositionLoop(): void {
  if (frame !== null) return;
  const tick = () => {
    frame = null;
    if (!state.playing) return;
    if (current && audio) setState({ positionMs: audio.currentTime * 1000 });
    frame = requestAnimationFrame(tick);
  };
  frame = requestAnimationFrame(tick);
}

function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

function onEnded(): void {
  const finished = current;
  setState({ playing: false, positionMs: 0 });
  current = null;
  setState({ id: null });
  if (!finished || !resolveNext) return;
  const next = resolveNext(finished.groupId, finished.message.id);
  if (next && next.type === 'audio' && !next.is_deleted && next.media_url) {
    playVoiceNote(next, finished.groupId);
  }
}

function element(): HTMLAudioElement {
  if (audio) return audio;
  const created = new Audio();
  created.preload = 'auto';
  created.addEventListener('playing', () => setState({ playing: true, loading: false }));
  created.addEventListener('pause', () => setState({ playing: false }));
  created.addEventListener('waiting', () => setState({ loading: true }));
  created.addEventListener('loadedmetadata', () => {
    if (Number.isFinite(created.duration)) setState({ durationMs: created.duration * 1000 });
  });
  created.addEventListener('ended', onEnded);
  created.addEventListener('error', () => {
    if (!current) return;
    setState({ playing: false, loading: false });
    toast.error(PLAY_FAILED);
  });
  audio = created;
  return created;
}

export function playVoiceNote(message: Message, groupId: number, startMs?: number): void {
  if (!message.media_url) return;
  const el = element();
  if (current?.message.id !== message.id) {
    current = { message, groupId };
    el.src = message.media_url;
    // The previous note's bubble goes idle at once, before the element says anything.
    setState({
      id: message.id,
      playing: false,
      positionMs: startMs ?? 0,
      durationMs: message.duration_ms ?? 0,
      loading: true,
    });
    if (startMs) el.currentTime = startMs / 1000;
  } else if (startMs !== undefined) {
    el.currentTime = startMs / 1000;
    setState({ positionMs: startMs });
  }
  el.playbackRate = state.rate;
  let started: Promise<void> | undefined;
  try {
    started = el.play();
  } catch (error) {
    started = Promise.reject(error);
  }
  started?.catch((error: unknown) => {
    // A newer source replaced this one: nothing went wrong.
    if (isAbort(error)) return;
    setState({ playing: false, loading: false });
    toast.error(PLAY_FAILED);
  });
}

export function pauseVoiceNote(): void {
  audio?.pause();
}

export function toggleVoiceNote(message: Message, groupId: number): void {
  if (current?.message.id === message.id && state.playing) pauseVoiceNote();
  else playVoiceNote(message, groupId);
}

export function seekVoiceNote(message: Message, groupId: number, fraction: number): void {
  const share = Math.min(1, Math.max(0, Number.isFinite(fraction) ? fraction : 0));
  const isCurrent = current?.message.id === message.id;
  const duration = isCurrent && state.durationMs !== 0 ? state.durationMs : (message.duration_ms ?? 0);
  const target = share * duration;
  if (isCurrent && audio) {
    audio.currentTime = target / 1000;
    setState({ positionMs: target });
  } else {
    playVoiceNote(message, groupId, target);
  }
}

export function cycleVoiceRate(): void {
  const index = PLAYBACK_RATES.indexOf(state.rate);
  const rate = index < 0 ? 1 : PLAYBACK_RATES[(index + 1) % PLAYBACK_RATES.length]!;
  if (audio) audio.playbackRate = rate;
  setState({ rate });
}

export function stopVoiceNote(): void {
  current = null;
  if (audio) {
    audio.pause();
    // Without a source and a reload the element keeps the download alive.
    audio.removeAttribute('src');
    audio.load();
  }
  setState({ id: null, playing: false, positionMs: 0, loading: false });
}

export function stopVoiceNoteFor(messageId: number): void {
  if (current?.message.id === messageId) stopVoiceNote();
}

export function setNextVoiceNoteResolver(resolver: NextVoiceNoteResolver | null): void {
  resolveNext = resolver;
}

export function getVoicePlayerState(): VoicePlayerState {
  return state;
}

export function subscribeVoicePlayer(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useVoicePlayer(messageId: number): VoicePlayerState {
  const read = useCallback(() => (state.id === messageId ? state : IDLE_VOICE_STATE), [messageId]);
  return useSyncExternalStore(subscribeVoicePlayer, read, read);
}

sessionStore.subscribe(() => {
  if (!sessionStore.token()) stopVoiceNote();
});
