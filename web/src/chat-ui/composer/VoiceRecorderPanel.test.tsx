import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Recording, VoiceNoteResult } from '../../chat/voice/recorder';
import { getToasts } from '../../foundation/toast';
import { VoiceRecorderPanel } from './VoiceRecorderPanel';

const engine = vi.hoisted(() => ({
  start: vi.fn(),
  pause: vi.fn(),
}));

vi.mock('../../chat/voice/recorder', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../chat/voice/recorder')>()),
  startRecording: engine.start,
}));
vi.mock('../../chat/voice/player', () => ({ pauseVoiceNote: engine.pause }));

interface FakeRecording extends Recording {
  level: (value: number) => void;
  unplug: () => void;
}

/** A recording that lasts as long as the fake clock says, once started. */
function fakeEngine({ failWith }: { failWith?: unknown } = {}) {
  let resolveStart!: (recording: FakeRecording) => void;
  let rejectStart!: (error: unknown) => void;
  const recording = {} as FakeRecording;
  let startedAt = 0;
  let endedAt: number | null = null;
  engine.start.mockImplementation((_support, onLevel: (level: number) => void, onEnded?: () => void) => {
    Object.assign(recording, {
      stop: vi.fn(() =>
        Promise.resolve<VoiceNoteResult>({
          file: new File(['a'], 'voice-note.m4a', { type: 'audio/mp4' }),
          durationMs: (endedAt ?? Date.now()) - startedAt,
          waveform: [100],
        }),
      ),
      cancel: vi.fn(),
      level: onLevel,
      unplug: () => {
        endedAt = Date.now();
        onEnded?.();
      },
    });
    return new Promise<FakeRecording>((resolve, reject) => {
      resolveStart = resolve;
      rejectStart = reject;
    });
  });
  return {
    recording,
    async started() {
      startedAt = Date.now();
      await act(async () => resolveStart(recording));
    },
    async failed() {
      await act(async () => rejectStart(failWith));
    },
  };
}

interface Deferred {
  promise: Promise<VoiceNoteResult>;
  resolve: (result: VoiceNoteResult) => void;
  reject: (error: unknown) => void;
}

function deferred(): Deferred {
  const d = {} as Deferred;
  d.promise = new Promise<VoiceNoteResult>((resolve, reject) => Object.assign(d, { resolve, reject }));
  return d;
}

const SUPPORT = { ok: true, path: 'webcodecs' } as const;

function renderPanel() {
  const onSend = vi.fn();
  const onDone = vi.fn();
  const view = render(<VoiceRecorderPanel support={SUPPORT} onSend={onSend} onDone={onDone} />);
  return { ...view, onSend, onDone };
}

const clock = () => screen.getByRole('timer').textContent;
const sendButton = () => screen.getByRole('button', { name: 'Send voice note' }) as HTMLButtonElement;

beforeEach(() => {
  vi.useFakeTimers();
  engine.start.mockReset();
  engine.pause.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('VoiceRecorderPanel', () => {
  it('pauses the player, shows "Starting…" until the microphone runs, then counts', async () => {
    const fake = fakeEngine();
    renderPanel();
    expect(engine.pause).toHaveBeenCalled();
    expect(screen.getByText('Starting…')).toBeTruthy();
    expect(sendButton().disabled).toBe(true);
    await fake.started();
    expect(screen.queryByText('Starting…')).toBeNull();
    expect(sendButton().disabled).toBe(false);
    await act(async () => vi.advanceTimersByTime(61_000));
    expect(clock()).toBe('1:01');
  });

  it('a recording of 0.6 s is dropped with "Too short"', async () => {
    const fake = fakeEngine();
    const { onSend, onDone } = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(600));
    await act(async () => fireEvent.click(sendButton()));
    expect(onSend).not.toHaveBeenCalled();
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(getToasts().at(-1)).toMatchObject({ kind: 'info', message: 'Too short — record for at least a second.' });
  });

  it('sends by itself at fifteen minutes, once', async () => {
    const fake = fakeEngine();
    const { onSend, onDone } = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(899_800));
    expect(onSend).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(400));
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(onSend.mock.calls[0]![0].durationMs).toBeGreaterThanOrEqual(900_000);
    expect(fake.recording.stop).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('a start that finishes after the panel closed is cancelled at once', async () => {
    const fake = fakeEngine();
    const { unmount, onDone } = renderPanel();
    unmount();
    await fake.started();
    expect(fake.recording.cancel).toHaveBeenCalledTimes(1);
    expect(onDone).not.toHaveBeenCalled();
  });

  it('an unplugged microphone freezes the clock and leaves Send and Cancel', async () => {
    const fake = fakeEngine();
    const { onSend } = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(3_000));
    act(() => fake.recording.unplug());
    await act(async () => vi.advanceTimersByTime(5_000));
    expect(clock()).toBe('0:03');
    expect(screen.getByRole('status').textContent).toBe('Microphone disconnected');
    expect(sendButton().disabled).toBe(false);
    await act(async () => fireEvent.click(sendButton()));
    expect(onSend.mock.calls[0]![0].durationMs).toBe(3_000);
  });

  it('Enter and Escape typed into another text field belong to that field', async () => {
    const fake = fakeEngine();
    const { onSend, onDone } = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(2_000));
    const search = document.body.appendChild(document.createElement('input'));
    fireEvent.keyDown(search, { key: 'Enter' });
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(fake.recording.stop).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();
    const escape = fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(escape).toBe(false);
    expect(fake.recording.cancel).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(onSend).not.toHaveBeenCalled();
    search.remove();
  });

  it('Enter anywhere else sends', async () => {
    const fake = fakeEngine();
    const { onSend } = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(2_000));
    await act(async () => fireEvent.keyDown(document.body, { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledTimes(1);
  });

  const CANCELS = {
    'the Cancel button': () => fireEvent.click(screen.getByRole('button', { name: 'Cancel recording' })),
    Escape: () => fireEvent.keyDown(document.body, { key: 'Escape' }),
  };
  const STOP_ENDS = {
    'rejects as cancelled': (stop: Deferred) => stop.reject(new Error('Recording was cancelled.')),
    'still brings a file': (stop: Deferred) =>
      stop.resolve({ file: new File(['a'], 'voice-note.m4a', { type: 'audio/mp4' }), durationMs: 5_000, waveform: [100] }),
  };
  /** Five seconds recorded and Send pressed, with the recording's stop still to settle. */
  async function sendingWithStopHeld() {
    const fake = fakeEngine();
    const panel = renderPanel();
    await fake.started();
    await act(async () => vi.advanceTimersByTime(5_000));
    const stop = deferred();
    vi.mocked(fake.recording.stop).mockReturnValue(stop.promise);
    const toastsBefore = getToasts().length;
    await act(async () => fireEvent.click(sendButton()));
    return { fake, ...panel, stop, toastsBefore };
  }

  it.each(
    Object.keys(CANCELS).flatMap((how) => Object.keys(STOP_ENDS).map((end) => [how, end] as [keyof typeof CANCELS, keyof typeof STOP_ENDS])),
  )('%s while the note is being sent, whose stop then %s, ends quietly and once', async (how, end) => {
    const { fake, onSend, onDone, stop, toastsBefore } = await sendingWithStopHeld();
    expect(fake.recording.stop).toHaveBeenCalledTimes(1);
    act(() => CANCELS[how]());
    expect(fake.recording.cancel).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
    await act(async () => STOP_ENDS[end](stop));
    expect(onSend).not.toHaveBeenCalled();
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(getToasts().slice(toastsBefore)).toEqual([]);
  });

  it('a panel that goes away while the note is being stopped says nothing afterwards', async () => {
    const { onSend, onDone, unmount, stop, toastsBefore } = await sendingWithStopHeld();
    unmount();
    await act(async () => stop.reject(new Error('Recording was cancelled.')));
    expect(onSend).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();
    expect(getToasts().slice(toastsBefore)).toEqual([]);
  });

  it.each([
    [new Error('No microphone was found. Plug one in and try again.'), 'No microphone was found. Plug one in and try again.'],
    ['odd', "Couldn't start recording."],
  ])('a failed start shows %s and closes', async (error, text) => {
    const fake = fakeEngine({ failWith: error });
    const { onDone } = renderPanel();
    await fake.failed();
    expect(getToasts().at(-1)).toMatchObject({ kind: 'error', message: text });
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});
