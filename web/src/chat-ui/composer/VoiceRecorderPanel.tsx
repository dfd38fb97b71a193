// Records one voice note in place of the composer's input row: a live level
// meter and clock, Send (Enter) and Cancel (Escape).
import { useCallback, useEffect, useRef, useState } from 'react';
import { formatDuration } from '../../chat/message-text';
import { pauseVoiceNote } from '../../chat/voice/player';
import {
  MAX_VOICE_NOTE_MS,
  MIN_VOICE_NOTE_MS,
  MicPermissionError,
  startRecording,
  type Recording,
  type RecordingSupport,
  type VoiceNoteResult,
} from '../../chat/voice/recorder';
import { errorMessage } from '../../foundation/api-error';
import { classNames } from '../../foundation/format';
import { isDesktop, openMicrophoneSettings } from '../../foundation/platform';
import { toast } from '../../foundation/toast';
import { SendIcon } from '../../foundation/ui/icons';
import { isTextField } from './text-field';
import { TrashIcon } from './voice-icons';
import './voice.css';

export const LEVEL_BAR_COUNT = 48;
export const RECORDER_CLOCK_MS = 200;
export const TOO_SHORT_TEXT = 'Too short — record for at least a second.';

export interface VoiceRecorderPanelProps {
  support: RecordingSupport & { ok: true };
  onSend: (result: VoiceNoteResult) => void;
  onDone: () => void;
}

export function VoiceRecorderPanel({ support, onSend, onDone }: VoiceRecorderPanelProps) {
  const [levels, setLevels] = useState<number[]>([]);
  const [startedAt, setStartedAt] = useState<number | null>(null);
  const [interruptedAt, setInterruptedAt] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const [stopping, setStopping] = useState(false);
  const recording = useRef<Recording | null>(null);
  const stoppingRef = useRef(false);
  const latest = useRef({ onSend, onDone });
  useEffect(() => {
    latest.current = { onSend, onDone };
  });
  // The panel ends once, by whichever comes first: a send, a cancel (also one
  // pressed while the send is still stopping the recording), a failed start or
  // the panel going away. What finishes after that is dropped without a word.
  const ended = useRef(false);
  const finish = useCallback(() => {
    if (ended.current) return;
    ended.current = true;
    latest.current.onDone();
  }, []);

  useEffect(() => {
    let gone = false;
    ended.current = false;
    pauseVoiceNote();
    startRecording(
      support,
      (level) => {
        if (!gone) setLevels((list) => [...list.slice(-(LEVEL_BAR_COUNT - 1)), level]);
      },
      () => {
        if (!gone) setInterruptedAt(Date.now());
      },
    ).then(
      (started) => {
        // The panel closed while the microphone was starting: nothing may keep recording.
        if (gone) {
          started.cancel();
          return;
        }
        recording.current = started;
        const at = Date.now();
        setStartedAt(at);
        setNow(at);
      },
      (error: unknown) => {
        if (gone) return;
        if (error instanceof MicPermissionError && isDesktop) {
          toast.info(error.message, { action: { label: 'Open Settings', onClick: () => void openMicrophoneSettings() } });
        } else {
          toast.error(errorMessage(error, "Couldn't start recording."));
        }
        finish();
      },
    );
    return () => {
      gone = true;
      ended.current = true;
      recording.current?.cancel();
      recording.current = null;
    };
    // One recording per panel: the support it started with stays its support.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const started = startedAt !== null;
  const interrupted = interruptedAt !== null;
  const elapsed = startedAt === null ? 0 : (interruptedAt ?? now) - startedAt;

  useEffect(() => {
    if (!started || interrupted) return;
    const timer = setInterval(() => setNow(Date.now()), RECORDER_CLOCK_MS);
    return () => clearInterval(timer);
  }, [started, interrupted]);

  const send = useCallback(async () => {
    const running = recording.current;
    if (!running || stoppingRef.current) return;
    stoppingRef.current = true;
    setStopping(true);
    let result: VoiceNoteResult | null = null;
    let failure: unknown = null;
    try {
      result = await running.stop();
    } catch (error) {
      failure = error;
    }
    if (ended.current) return;
    if (result === null) toast.error(errorMessage(failure, "Couldn't save the voice note."));
    else if (result.durationMs < MIN_VOICE_NOTE_MS) toast.info(TOO_SHORT_TEXT);
    else latest.current.onSend(result);
    recording.current = null;
    finish();
  }, [finish]);

  const cancel = useCallback(() => {
    if (ended.current) return;
    recording.current?.cancel();
    recording.current = null;
    finish();
  }, [finish]);

  useEffect(() => {
    if (elapsed >= MAX_VOICE_NOTE_MS) void send();
  }, [elapsed, send]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // A key typed into another text field is that field's.
      if (event.isComposing || isTextField(event.target)) return;
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        void send();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        cancel();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [send, cancel]);

  return (
    <div role="group" aria-label="Recording voice note" className="recorder">
      <button type="button" className="recorder-cancel" aria-label="Cancel recording" title="Cancel (Esc)" onClick={cancel}>
        <TrashIcon className="recorder-icon" />
      </button>
      <div className="recorder-pill">
        <span className={classNames('recorder-dot', interrupted ? 'recorder-dot-off' : 'animate-rec')} aria-hidden="true" />
        <span role="timer" aria-live="off" className="recorder-clock">
          {formatDuration(elapsed) || '0:00'}
        </span>
        <span className="recorder-meter" aria-hidden="true">
          {levels.map((level, index) => (
            <span
              key={index}
              className="recorder-meter-bar"
              style={{ height: `${Math.max(10, Math.min(100, level * 100))}%` }}
            />
          ))}
        </span>
        {!started && <span className="recorder-note">Starting…</span>}
        {interrupted && (
          <span role="status" className="recorder-note recorder-note-error">
            Microphone disconnected
          </span>
        )}
      </div>
      <button
        type="button"
        className="recorder-send"
        aria-label="Send voice note"
        title="Send (Enter)"
        disabled={!started || stopping}
        onClick={() => void send()}
      >
        <SendIcon className="recorder-icon" />
      </button>
    </div>
  );
}
