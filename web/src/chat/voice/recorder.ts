// Voice-note recording: the microphone, the levels for the live meter and the
// stored waveform, and an AAC file in MP4 made either by the web view's media
// recorder or by the WebCodecs audio encoder with an MP4 muxer.
import { isDesktop } from '../../foundation/platform';
import { downsampleWaveform, WAVEFORM_BUCKETS } from '../message-text';

export const AAC_RECORDER_TYPES = ['audio/mp4;codecs=mp4a.40.2', 'audio/mp4;codecs="mp4a.40.2"'] as const;
export const VOICE_BITRATE = 64_000;
export const MAX_VOICE_NOTE_MS = 900_000;
export const MIN_VOICE_NOTE_MS = 1_000;

const LEVEL_INTERVAL_MS = 50;
const ANALYSER_FFT_SIZE = 1_024;
const PROCESSOR_FRAMES = 4_096;
const PREFERRED_SAMPLE_RATE = 44_100;
const RECORDER_TIME_SLICE_MS = 1_000;
const AAC_CODEC = 'mp4a.40.2';
const AAC_FRAME_SAMPLES = 1_024;

export const SUPPORT_FAILED = "Voice notes aren't available on this computer.";
export const NO_MICROPHONE_API = "Voice notes need microphone access, which isn't available here.";
export const NO_AAC_RECORDING =
  "Voice notes need AAC audio recording, which this computer's web view doesn't support. Updating your system may help.";
export const NO_MICROPHONE = 'No microphone was found. Plug one in and try again.';
export const MICROPHONE_FAILED = "Couldn't start the microphone.";
export const RECORDING_FAILED = 'Recording failed.';
export const RECORDING_CANCELLED = 'Recording was cancelled.';
export const UNPLAYABLE_FORMAT = 'This computer recorded an audio format other devices can’t play.';

export type RecordingSupport =
  | { ok: true; path: 'mediarecorder'; mimeType: string }
  | { ok: true; path: 'webcodecs' }
  | { ok: false; reason: string };

export interface VoiceNoteResult {
  file: File;
  durationMs: number;
  waveform: number[];
}

export interface Recording {
  /** The same promise on every call, so two stops cannot make two files. */
  stop(): Promise<VoiceNoteResult>;
  cancel(): void;
}

export class MicPermissionError extends Error {
  constructor() {
    super(
      isDesktop
        ? 'Brindlemoor needs microphone access to record voice notes. Allow it in your system settings, then try again.'
        : 'Allow microphone access for this site in your browser to record voice notes.',
    );
    this.name = 'MicPermissionError';
  }
}

function isChromiumBased(userAgent: string): boolean {
  return /(Chrome|Chromium|Edg)\//.test(userAgent);
}

/**
 * WebKitGTK's media recorder claims AAC in MP4 but writes a fragmented file
 * with a doubled header, drops the last time slice at stop, and Chromium-based
 * players stop part-way through it. Its audio encoder writes proper AAC, so
 * there the encoder path is used instead.
 */
function recorderWritesPlayableAac(userAgent: string): boolean {
  const webKitGtk = /AppleWebKit\//.test(userAgent) && /(X11|Linux)/.test(userAgent) && !isChromiumBased(userAgent);
  return !webKitGtk;
}

export async function aacEncoderSupported(sampleRate: number): Promise<boolean> {
  if (typeof globalThis.AudioEncoder === 'undefined' || typeof globalThis.AudioData === 'undefined') return false;
  try {
    const answer = await AudioEncoder.isConfigSupported({
      codec: AAC_CODEC,
      sampleRate,
      numberOfChannels: 1,
      bitrate: VOICE_BITRATE,
    });
    return answer.supported === true;
  } catch {
    return false;
  }
}

function recorderSupports(type: string): boolean {
  try {
    return MediaRecorder.isTypeSupported(type);
  } catch {
    return false;
  }
}

export async function detectRecordingSupport(): Promise<RecordingSupport> {
  if (typeof navigator === 'undefined' || typeof navigator.mediaDevices?.getUserMedia !== 'function') {
    return { ok: false, reason: NO_MICROPHONE_API };
  }
  const hasRecorder = typeof globalThis.MediaRecorder !== 'undefined' && recorderWritesPlayableAac(navigator.userAgent);
  if (hasRecorder) {
    const mimeType = AAC_RECORDER_TYPES.find(recorderSupports);
    if (mimeType) return { ok: true, path: 'mediarecorder', mimeType };
  }
  if (await aacEncoderSupported(48_000)) return { ok: true, path: 'webcodecs' };
  // Outside Chromium a bare "audio/mp4" recorder writes AAC; Chromium's may not.
  if (hasRecorder && !isChromiumBased(navigator.userAgent) && recorderSupports('audio/mp4')) {
    return { ok: true, path: 'mediarecorder', mimeType: 'audio/mp4' };
  }
  return { ok: false, reason: NO_AAC_RECORDING };
}

let support: Promise<RecordingSupport> | null = null;

export function getRecordingSupport(): Promise<RecordingSupport> {
  support ??= detectRecordingSupport().catch((): RecordingSupport => ({ ok: false, reason: SUPPORT_FAILED }));
  return support;
}

function errorName(error: unknown): string {
  return typeof error === 'object' && error !== null ? String((error as { name?: unknown }).name) : '';
}

async function openMicrophone(): Promise<MediaStream> {
  try {
    return await navigator.mediaDevices.getUserMedia({
      audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
  } catch (error) {
    const name = errorName(error);
    if (name === 'NotAllowedError' || name === 'SecurityError') throw new MicPermissionError();
    if (name === 'NotFoundError' || name === 'OverconstrainedError') throw new Error(NO_MICROPHONE, { cause: error });
    throw new Error(MICROPHONE_FAILED, { cause: error });
  }
}

function createContext(): AudioContext {
  try {
    return new AudioContext({ sampleRate: PREFERRED_SAMPLE_RATE });
  } catch {
    return new AudioContext();
  }
}

function voiceNoteResult(data: BlobPart[], durationMs: number, levels: readonly number[]): VoiceNoteResult {
  return {
    file: new File(data, `voice-note-${Date.now()}.m4a`, { type: 'audio/mp4' }),
    durationMs: Math.max(0, Math.round(durationMs)),
    waveform: downsampleWaveform(levels, WAVEFORM_BUCKETS),
  };
}

/** What both recording paths share: the stream, the audio graph, the levels and the one clean-up. */
interface Capture {
  stream: MediaStream;
  context: AudioContext;
  source: MediaStreamAudioSourceNode;
  levels: number[];
  cleanUp(): void;
}

function once(action: () => void): () => void {
  let done = false;
  return () => {
    if (done) return;
    done = true;
    action();
  };
}

async function openCapture(stream: MediaStream, onLevel: (level: number) => void): Promise<Capture> {
  let context: AudioContext | null = null;
  let source: MediaStreamAudioSourceNode | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;
  const cleanUp = once(() => {
    if (timer !== null) clearInterval(timer);
    for (const track of stream.getTracks()) track.stop();
    try {
      source?.disconnect();
    } catch {
      // Already disconnected.
    }
    context?.close().catch(() => {});
  });
  try {
    context = createContext();
    if (context.state === 'suspended') await context.resume();
    source = context.createMediaStreamSource(stream);
    const analyser = context.createAnalyser();
    analyser.fftSize = ANALYSER_FFT_SIZE;
    source.connect(analyser);
    const samples = new Float32Array(ANALYSER_FFT_SIZE);
    const levels: number[] = [];
    timer = setInterval(() => {
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const sample of samples) sum += sample * sample;
      const rms = Math.sqrt(sum / samples.length);
      levels.push(rms);
      onLevel(Math.min(1, 4 * rms));
    }, LEVEL_INTERVAL_MS);
    return { stream, context, source, levels, cleanUp };
  } catch (error) {
    cleanUp();
    throw error;
  }
}

function watchTrackEnd(stream: MediaStream, onEnded: () => void): void {
  for (const track of stream.getAudioTracks()) track.addEventListener('ended', onEnded, { once: true });
}

function recordWithMediaRecorder(capture: Capture, mimeType: string, onTrackEnded?: () => void): Recording {
  const recorder = new MediaRecorder(capture.stream, { mimeType, audioBitsPerSecond: VOICE_BITRATE });
  const chunks: Blob[] = [];
  let dropping = false;
  let cancelled = false;
  const startedAt = performance.now();
  let endedAt: number | null = null;
  const noteEnd = () => {
    endedAt ??= performance.now();
  };

  const finished = new Promise<Blob>((resolve, reject) => {
    recorder.addEventListener('dataavailable', (event) => {
      if (!dropping && event.data.size > 0) chunks.push(event.data);
    });
    recorder.addEventListener('stop', () => {
      noteEnd();
      capture.cleanUp();
      if (cancelled) {
        reject(new Error(RECORDING_CANCELLED));
        return;
      }
      const recordedType = recorder.mimeType || chunks[0]?.type || '';
      // Opus or WebM would reach other members as a file their devices cannot play.
      if (/webm|opus|ogg/i.test(recordedType)) {
        reject(new Error(UNPLAYABLE_FORMAT));
        return;
      }
      // A recorder that never received sound (its input never started) leaves nothing: an
      // empty file must not reach the outbox as if it were a voice note.
      if (chunks.length === 0) {
        reject(new Error(RECORDING_FAILED));
        return;
      }
      resolve(new Blob(chunks, { type: 'audio/mp4' }));
    });
    recorder.addEventListener('error', () => {
      capture.cleanUp();
      reject(new Error(RECORDING_FAILED));
    });
  });
  finished.catch(() => {}); // read by stop(); a cancelled recording is never stopped

  const stopRecorder = () => {
    if (recorder.state !== 'inactive') recorder.stop();
  };

  watchTrackEnd(capture.stream, () => {
    noteEnd();
    stopRecorder();
    onTrackEnded?.();
  });

  recorder.start(RECORDER_TIME_SLICE_MS);

  let stopped: Promise<VoiceNoteResult> | null = null;
  return {
    stop() {
      stopped ??= (async () => {
        noteEnd();
        stopRecorder();
        const blob = await finished;
        return voiceNoteResult([blob], (endedAt ?? performance.now()) - startedAt, capture.levels);
      })();
      return stopped;
    },
    cancel() {
      dropping = true;
      cancelled = true;
      try {
        stopRecorder();
      } catch {
        // The recorder is gone either way.
      }
      capture.cleanUp();
    },
  };
}

async function recordWithEncoder(capture: Capture, onTrackEnded?: () => void): Promise<Recording> {
  const { Muxer, ArrayBufferTarget } = await import('mp4-muxer');
  const { context, source } = capture;
  const sampleRate = context.sampleRate;
  if (!(await aacEncoderSupported(sampleRate))) {
    throw new Error(`AAC encoding at ${sampleRate} Hz isn't supported here.`);
  }

  const target = new ArrayBufferTarget();
  const muxer = new Muxer({
    target,
    audio: { codec: 'aac', numberOfChannels: 1, sampleRate },
    fastStart: 'in-memory',
    firstTimestampBehavior: 'offset',
  });
  let encoderError: unknown = null;
  // Every AAC-LC frame holds 1,024 samples, so each frame's time follows from its
  // place. Some encoders (WebKitGTK's) stamp every frame with the time of the
  // block it came from, which would stack frames on one instant in the file.
  let framesOut = 0;
  const frameDurationUs = (AAC_FRAME_SAMPLES * 1_000_000) / sampleRate;
  const encoder = new AudioEncoder({
    output: (chunk, metadata) => {
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      muxer.addAudioChunkRaw(data, chunk.type, framesOut * frameDurationUs, frameDurationUs, metadata);
      framesOut += 1;
    },
    error: (error) => {
      encoderError ??= error;
    },
  });
  encoder.configure({ codec: AAC_CODEC, sampleRate, numberOfChannels: 1, bitrate: VOICE_BITRATE });

  let capturing = true;
  let cancelled = false;
  let frames = 0;
  const processor = context.createScriptProcessor(PROCESSOR_FRAMES, 1, 1);
  processor.onaudioprocess = (event) => {
    if (!capturing || encoder.state !== 'configured') return;
    const input = event.inputBuffer.getChannelData(0);
    const data = new AudioData({
      format: 'f32-planar',
      sampleRate,
      numberOfFrames: input.length,
      numberOfChannels: 1,
      timestamp: Math.round((frames * 1_000_000) / sampleRate),
      data: new Float32Array(input),
    });
    frames += input.length;
    try {
      encoder.encode(data);
    } finally {
      data.close();
    }
  };
  source.connect(processor);
  processor.connect(context.destination);

  const detach = once(() => {
    capturing = false;
    processor.onaudioprocess = null;
    try {
      source.disconnect(processor);
      processor.disconnect();
    } catch {
      // Already disconnected.
    }
  });
  const closeEncoder = () => {
    try {
      if (encoder.state !== 'closed') encoder.close();
    } catch {
      // Closing a broken encoder is not worth an error.
    }
  };

  watchTrackEnd(capture.stream, () => {
    detach();
    capture.cleanUp();
    onTrackEnded?.();
  });

  let stopped: Promise<VoiceNoteResult> | null = null;
  return {
    stop() {
      stopped ??= (async () => {
        detach();
        capture.cleanUp();
        if (cancelled) throw new Error(RECORDING_CANCELLED);
        try {
          await encoder.flush();
        } catch (error) {
          // Frames the flush lost would be missing from the file: never a silent success.
          encoderError ??= error;
        } finally {
          closeEncoder();
        }
        // A cancel while the encoder flushed closes it under the flush: no file then,
        // and not the encoder's complaint about being closed either.
        if (cancelled) throw new Error(RECORDING_CANCELLED);
        if (encoderError) throw encoderError;
        muxer.finalize();
        return voiceNoteResult([target.buffer], (frames / sampleRate) * 1000, capture.levels);
      })();
      return stopped;
    },
    cancel() {
      cancelled = true;
      detach();
      capture.cleanUp();
      closeEncoder();
    },
  };
}

export async function startRecording(
  support: RecordingSupport,
  onLevel: (level: number) => void,
  onTrackEnded?: () => void,
): Promise<Recording> {
  if (!support.ok) throw new Error(support.reason);
  const stream = await openMicrophone();
  const capture = await openCapture(stream, onLevel);
  try {
    return support.path === 'mediarecorder'
      ? recordWithMediaRecorder(capture, support.mimeType, onTrackEnded)
      : await recordWithEncoder(capture, onTrackEnded);
  } catch (error) {
    capture.cleanUp();
    throw error;
  }
}
