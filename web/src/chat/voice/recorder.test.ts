import { beforeEach, describe, expect, it, vi } from 'vitest';

type Recorder = typeof import('./recorder');

const CHROME = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36';
const WEBKITGTK = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15';
const SAFARI = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';
const EDGE = 'Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Safari/537.36 Edg/120.0';

interface Environment {
  microphone?: boolean;
  recorderTypes?: string[] | null;
  encoderRates?: number[] | null;
  userAgent?: string;
}

function setEnvironment({ microphone = true, recorderTypes = null, encoderRates = null, userAgent = CHROME }: Environment) {
  vi.stubGlobal('navigator', {
    userAgent,
    mediaDevices: microphone ? { getUserMedia: vi.fn() } : undefined,
  });
  vi.stubGlobal(
    'MediaRecorder',
    recorderTypes === null ? undefined : { isTypeSupported: (type: string) => recorderTypes.includes(type) },
  );
  vi.stubGlobal(
    'AudioEncoder',
    encoderRates === null
      ? undefined
      : {
          isConfigSupported: async (config: AudioEncoderConfig) => ({
            supported: config.codec === 'mp4a.40.2' && encoderRates.includes(config.sampleRate) && config.bitrate === 64_000,
          }),
        },
  );
  vi.stubGlobal('AudioData', encoderRates === null ? undefined : class {});
}

let recorder: Recorder;
beforeEach(async () => {
  vi.resetModules();
  recorder = await import('./recorder');
});

describe('recording support', () => {
  const AAC = 'audio/mp4;codecs=mp4a.40.2';
  const QUOTED = 'audio/mp4;codecs="mp4a.40.2"';
  it.each<[string, Environment, unknown]>([
    ['no microphone interface', { microphone: false, recorderTypes: [AAC] }, { ok: false, reason: "Voice notes need microphone access, which isn't available here." }],
    ['recorder with AAC wins over the encoder', { recorderTypes: [AAC, QUOTED], encoderRates: [48_000] }, { ok: true, path: 'mediarecorder', mimeType: AAC }],
    ['the quoted AAC type', { recorderTypes: [QUOTED] }, { ok: true, path: 'mediarecorder', mimeType: QUOTED }],
    ['Chromium without AAC recording uses the encoder', { recorderTypes: ['audio/webm', 'audio/mp4'], encoderRates: [48_000] }, { ok: true, path: 'webcodecs' }],
    ['an encoder refusing 48 kHz', { recorderTypes: ['audio/webm'], encoderRates: [44_100] }, { ok: false }],
    ['bare mp4 outside Chromium', { recorderTypes: ['audio/mp4'], userAgent: SAFARI }, { ok: true, path: 'mediarecorder', mimeType: 'audio/mp4' }],
    ['bare mp4 in Chromium is not trusted', { recorderTypes: ['audio/mp4'], userAgent: CHROME }, { ok: false }],
    ['bare mp4 in Edge is not trusted', { recorderTypes: ['audio/mp4'], userAgent: EDGE }, { ok: false }],
    ['nothing at all', {}, { ok: false }],
    ['Safari records AAC itself', { recorderTypes: [AAC], encoderRates: [48_000], userAgent: SAFARI }, { ok: true, path: 'mediarecorder', mimeType: AAC }],
    ['WebKitGTK encodes instead of recording', { recorderTypes: [AAC, QUOTED, 'audio/mp4'], encoderRates: [44_100, 48_000], userAgent: WEBKITGTK }, { ok: true, path: 'webcodecs' }],
    ['WebKitGTK without the encoder is unsupported', { recorderTypes: [AAC, 'audio/mp4'], userAgent: WEBKITGTK }, { ok: false }],
  ])('%s', async (_name, environment, expected) => {
    setEnvironment(environment);
    const support = await recorder.detectRecordingSupport();
    expect(support).toMatchObject(expected as object);
    if (!support.ok && support.reason !== recorder.NO_MICROPHONE_API) expect(support.reason).toBe(recorder.NO_AAC_RECORDING);
  });

  it('is detected once per page, and a failing detection says voice notes are unavailable', async () => {
    setEnvironment({ recorderTypes: [] });
    const isTypeSupported = vi.fn(() => {
      throw new Error('broken');
    });
    vi.stubGlobal('MediaRecorder', { isTypeSupported });
    vi.stubGlobal('AudioEncoder', {
      isConfigSupported: () => {
        throw new Error('broken');
      },
    });
    vi.stubGlobal('AudioData', class {});
    expect(await recorder.aacEncoderSupported(48_000)).toBe(false);

    vi.stubGlobal('navigator', {
      userAgent: SAFARI,
      get mediaDevices(): never {
        throw new Error('unexpected');
      },
    });
    const first = recorder.getRecordingSupport();
    expect(recorder.getRecordingSupport()).toBe(first);
    expect(await first).toEqual({ ok: false, reason: "Voice notes aren't available on this computer." });
  });
});

/** A microphone, an audio graph and a media recorder that the test drives. */
function fakeMediaRecorderWorld(error?: { name: string }) {
  const track = Object.assign(new EventTarget(), { stop: vi.fn() });
  const stream = { getTracks: () => [track], getAudioTracks: () => [track] };
  const getUserMedia = vi.fn(async () => {
    if (error) throw Object.assign(new Error('refused'), error);
    return stream;
  });
  vi.stubGlobal('navigator', { userAgent: SAFARI, mediaDevices: { getUserMedia } });
  const context = {
    state: 'running',
    sampleRate: 44_100,
    close: vi.fn(async () => {}),
    createMediaStreamSource: () => ({ connect: vi.fn(), disconnect: vi.fn() }),
    createAnalyser: () => ({ fftSize: 0, getFloatTimeDomainData: (samples: Float32Array) => samples.fill(0.1) }),
  };
  vi.stubGlobal('AudioContext', function AudioContext() {
    return context;
  });
  const recorders: FakeMediaRecorder[] = [];
  class FakeMediaRecorder extends EventTarget {
    state: RecordingState = 'inactive';
    mimeType: string;
    options: MediaRecorderOptions;
    constructor(_stream: unknown, options: MediaRecorderOptions) {
      super();
      this.options = options;
      this.mimeType = options.mimeType ?? '';
      recorders.push(this);
    }
    start() {
      this.state = 'recording';
    }
    stop() {
      this.state = 'inactive';
      queueMicrotask(() => {
        this.dispatchEvent(Object.assign(new Event('dataavailable'), { data: new Blob(['aac-bytes'], { type: this.mimeType }) }));
        this.dispatchEvent(new Event('stop'));
      });
    }
  }
  vi.stubGlobal('MediaRecorder', FakeMediaRecorder);
  return { track, getUserMedia, context, recorders };
}

describe('recording through the media recorder', () => {
  const support = { ok: true, path: 'mediarecorder', mimeType: 'audio/mp4;codecs=mp4a.40.2' } as const;

  it('asks for a cleaned-up mono microphone and makes one file, however often it is stopped', async () => {
    const world = fakeMediaRecorderWorld();
    const levels: number[] = [];
    const recording = await recorder.startRecording(support, (level) => levels.push(level));
    expect(world.getUserMedia).toHaveBeenCalledWith({
      audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
    expect(world.recorders[0]!.options).toEqual({ mimeType: support.mimeType, audioBitsPerSecond: 64_000 });
    await vi.waitFor(() => expect(levels.length).toBeGreaterThan(1), { timeout: 2_000 });
    expect(levels[0]).toBeCloseTo(0.4);

    const first = recording.stop();
    expect(recording.stop()).toBe(first);
    const result = await first;
    expect(result.file).toMatchObject({ type: 'audio/mp4' });
    expect(result.file.name).toMatch(/^voice-note-\d+\.m4a$/);
    expect(result.file.size).toBe('aac-bytes'.length);
    expect(result.waveform.every((value) => value === 100)).toBe(true);
    expect(world.track.stop).toHaveBeenCalledTimes(1);
    expect(world.context.close).toHaveBeenCalledTimes(1);
  });

  it('refuses a recording that came out as WebM or Opus', async () => {
    const world = fakeMediaRecorderWorld();
    const recording = await recorder.startRecording({ ok: true, path: 'mediarecorder', mimeType: 'audio/mp4' }, () => {});
    world.recorders[0]!.mimeType = 'audio/webm;codecs=opus';
    await expect(recording.stop()).rejects.toThrow('This computer recorded an audio format other devices can’t play.');
  });

  it('an empty recording is a failure, not a file', async () => {
    const world = fakeMediaRecorderWorld();
    const recording = await recorder.startRecording(support, () => {});
    world.recorders[0]!.stop = function (this: { state: string; dispatchEvent(event: Event): boolean }) {
      this.state = 'inactive';
      queueMicrotask(() => this.dispatchEvent(new Event('stop')));
    };
    await expect(recording.stop()).rejects.toThrow('Recording failed.');
  });

  it('keeps what was recorded when the microphone goes away', async () => {
    const world = fakeMediaRecorderWorld();
    const ended = vi.fn();
    const recording = await recorder.startRecording(support, () => {}, ended);
    world.track.dispatchEvent(new Event('ended'));
    expect(ended).toHaveBeenCalledTimes(1);
    expect(world.recorders[0]!.state).toBe('inactive');
    await expect(recording.stop()).resolves.toMatchObject({ file: expect.any(File) });
  });

  it('says so when stopped after cancel', async () => {
    const world = fakeMediaRecorderWorld();
    const recording = await recorder.startRecording(support, () => {});
    recording.cancel();
    expect(world.track.stop).toHaveBeenCalled();
    await expect(recording.stop()).rejects.toThrow('Recording was cancelled.');
  });

  it.each([
    ['NotAllowedError', 'Allow microphone access for this site in your browser to record voice notes.'],
    ['SecurityError', 'Allow microphone access for this site in your browser to record voice notes.'],
    ['NotFoundError', 'No microphone was found. Plug one in and try again.'],
    ['OverconstrainedError', 'No microphone was found. Plug one in and try again.'],
    ['NotReadableError', "Couldn't start the microphone."],
  ])('a microphone failing with %s', async (name, message) => {
    fakeMediaRecorderWorld({ name });
    const attempt = recorder.startRecording(support, () => {});
    await expect(attempt).rejects.toThrow(message);
    if (name === 'NotAllowedError') await expect(attempt).rejects.toBeInstanceOf(recorder.MicPermissionError);
  });
});

const muxed = vi.hoisted(() => ({ chunks: [] as [number, number][], finalized: 0, options: null as unknown }));
vi.mock('mp4-muxer', () => ({
  ArrayBufferTarget: class {
    buffer = new ArrayBuffer(16);
  },
  Muxer: class {
    constructor(options: unknown) {
      muxed.options = options;
    }
    addAudioChunkRaw(_data: Uint8Array, _type: string, timestamp: number, duration: number) {
      muxed.chunks.push([Math.round(timestamp), Math.round(duration)]);
    }
    finalize() {
      muxed.finalized += 1;
    }
  },
}));

/** A microphone whose samples the test hands to the script processor itself, and an encoder that counts. */
function fakeEncoderWorld({ sampleRate = 48_000, encoderRates = [48_000] } = {}) {
  const world = fakeMediaRecorderWorld();
  let processor: { onaudioprocess: ((event: unknown) => void) | null } | null = null;
  Object.assign(world.context, {
    sampleRate,
    destination: {},
    createScriptProcessor: () => {
      processor = { onaudioprocess: null, connect: vi.fn(), disconnect: vi.fn() } as never;
      return processor;
    },
  });
  const encoded: { timestamp: number; frames: number }[] = [];
  const encoders: { state: string; fail?: unknown; error: (e: unknown) => void }[] = [];
  vi.stubGlobal(
    'AudioEncoder',
    class {
      static isConfigSupported = async (config: AudioEncoderConfig) => ({ supported: encoderRates.includes(config.sampleRate) });
      state = 'unconfigured';
      output: (chunk: unknown, metadata?: unknown) => void;
      error: (e: unknown) => void;
      constructor(init: { output: (chunk: unknown) => void; error: (e: unknown) => void }) {
        this.output = init.output;
        this.error = init.error;
        encoders.push(this);
      }
      configure() {
        this.state = 'configured';
      }
      encode(data: { timestamp: number; numberOfFrames: number }) {
        encoded.push({ timestamp: data.timestamp, frames: data.numberOfFrames });
        // Four AAC frames per block, each stamped with the block's time as WebKitGTK does.
        for (let i = 0; i < data.numberOfFrames / 1_024; i++) {
          this.output({ byteLength: 4, type: 'key', timestamp: data.timestamp, copyTo: () => {} }, {});
        }
      }
      async flush() {}
      close() {
        this.state = 'closed';
      }
    },
  );
  vi.stubGlobal(
    'AudioData',
    class {
      timestamp: number;
      numberOfFrames: number;
      constructor(init: { timestamp: number; numberOfFrames: number }) {
        this.timestamp = init.timestamp;
        this.numberOfFrames = init.numberOfFrames;
      }
      close() {}
    },
  );
  const feed = (blocks: number, frames = 4_096) => {
    for (let i = 0; i < blocks; i++) {
      processor!.onaudioprocess?.({ inputBuffer: { getChannelData: () => new Float32Array(frames) } });
    }
  };
  return { ...world, encoded, encoders, feed };
}

describe('recording through the audio encoder', () => {
  const support = { ok: true, path: 'webcodecs' } as const;
  beforeEach(() => {
    Object.assign(muxed, { chunks: [], finalized: 0, options: null });
  });

  it('times the file by the samples encoded, not the clock nor the encoder’s stamps', async () => {
    const world = fakeEncoderWorld();
    const recording = await recorder.startRecording(support, () => {});
    expect(muxed.options).toMatchObject({
      audio: { codec: 'aac', numberOfChannels: 1, sampleRate: 48_000 },
      fastStart: 'in-memory',
      firstTimestampBehavior: 'offset',
    });
    world.feed(3);
    expect(world.encoded.map((block) => block.timestamp)).toEqual([0, 85_333, 170_667]);
    const result = await recording.stop();
    expect(result.durationMs).toBe(256); // 12,288 samples at 48 kHz
    // 12 frames of 1,024 samples, each 21,333 µs after the one before.
    expect(muxed.chunks).toHaveLength(12);
    expect(muxed.chunks.slice(0, 3)).toEqual([[0, 21_333], [21_333, 21_333], [42_667, 21_333]]);
    expect(muxed.chunks[11]).toEqual([234_667, 21_333]);
    expect(muxed.finalized).toBe(1);
    expect(result.file).toMatchObject({ type: 'audio/mp4' });
    expect(world.encoders[0]!.state).toBe('closed');
  });

  it('keeps the samples encoded before the microphone went away', async () => {
    const world = fakeEncoderWorld();
    const ended = vi.fn();
    const recording = await recorder.startRecording(support, () => {}, ended);
    world.feed(2);
    world.track.dispatchEvent(new Event('ended'));
    expect(ended).toHaveBeenCalledTimes(1);
    world.feed(5); // nothing more is captured
    expect((await recording.stop()).durationMs).toBe(171);
  });

  it('fails with the encoder’s error, and refuses a sample rate the encoder does not take', async () => {
    const world = fakeEncoderWorld();
    const recording = await recorder.startRecording(support, () => {});
    world.feed(1);
    world.encoders[0]!.error(new Error('encoder broke'));
    await expect(recording.stop()).rejects.toThrow('encoder broke');
    expect(muxed.finalized).toBe(0);

    const refusing = fakeEncoderWorld({ sampleRate: 44_100, encoderRates: [48_000] });
    await expect(recorder.startRecording(support, () => {})).rejects.toThrow("AAC encoding at 44100 Hz isn't supported here.");
    expect(refusing.track.stop).toHaveBeenCalled();
  });
});

describe('a cancel while the recording is being stopped', () => {
  /** Each engine's world, and what happens in it once recording runs. */
  const ENGINES = {
    'the media recorder': {
      support: { ok: true, path: 'mediarecorder', mimeType: 'audio/mp4;codecs=mp4a.40.2' } as const,
      world: () => ({ ...fakeMediaRecorderWorld(), running: () => {} }),
    },
    'the audio encoder': {
      support: { ok: true, path: 'webcodecs' } as const,
      world: () => {
        const world = fakeEncoderWorld();
        const running = () => {
          world.feed(2);
          // As a real encoder does: a flush that the encoder's closing cuts short fails.
          const encoder = world.encoders[0]! as unknown as { state: string; flush: () => Promise<void> };
          encoder.flush = async () => {
            await null;
            if (encoder.state === 'closed') throw new DOMException('Aborted due to close()', 'AbortError');
          };
        };
        return { ...world, running };
      },
    },
  };

  it.each(Object.keys(ENGINES) as (keyof typeof ENGINES)[])('through %s gives no file, only "Recording was cancelled."', async (name) => {
    Object.assign(muxed, { chunks: [], finalized: 0, options: null });
    const engine = ENGINES[name];
    const world = engine.world();
    const recording = await recorder.startRecording(engine.support, () => {});
    world.running();
    const stopping = recording.stop();
    recording.cancel();
    await expect(stopping).rejects.toThrow('Recording was cancelled.');
    expect(muxed.finalized).toBe(0);
    expect(world.track.stop).toHaveBeenCalled();
  });
});
