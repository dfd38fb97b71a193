// Real small media for the seed: an AAC voice note in MP4 and an H.264/AAC
// video, made with GStreamer's encoders into a folder outside git the first
// time they are needed (scripts/setup makes them ahead). Without GStreamer or
// its encoders the seed keeps its stand-ins, and says why once.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const MEDIA_DIR = join(dirname(fileURLToPath(import.meta.url)), '../../.media');

export const VOICE_NOTE = { file: 'voice-note.m4a', durationMs: 4_200, frequency: 330 } as const;
export const VIDEO = { file: 'video.mp4', durationMs: 12_000, width: 640, height: 360, fps: 30 } as const;

const GST_TIMEOUT_MS = 120_000;
const AAC_SAMPLE_RATE = 44_100;
const AAC_FRAMES_PER_BUFFER = 1_024;

let warned = false;

function hasElement(name: string): boolean {
  const probe = spawnSync('gst-inspect-1.0', ['--exists', name], { timeout: 20_000 });
  return probe.status === 0;
}

function firstElement(names: readonly string[]): string | null {
  return names.find(hasElement) ?? null;
}

function encoderArgs(element: string, bitrate: number): string[] {
  // The encoders count their bitrate in bits a second, except x264 (kbit/s).
  return element === 'x264enc' ? [element, `bitrate=${bitrate / 1000}`, 'tune=zerolatency'] : [element, `bitrate=${bitrate}`];
}

function audioBranch(aac: string, durationMs: number, frequency: number, volume: number): string[] {
  const buffers = Math.ceil(((durationMs / 1000) * AAC_SAMPLE_RATE) / AAC_FRAMES_PER_BUFFER);
  return [
    'audiotestsrc', `num-buffers=${buffers}`, `samplesperbuffer=${AAC_FRAMES_PER_BUFFER}`, `freq=${frequency}`, `volume=${volume}`,
    '!', `audio/x-raw,rate=${AAC_SAMPLE_RATE},channels=1`, '!', 'audioconvert', '!', ...encoderArgs(aac, 64_000), '!', 'aacparse',
  ];
}

/** Runs one pipeline into `target`, through a temporary file so that a parallel start never reads half a file. */
function run(pipeline: string[], target: string): boolean {
  const partial = `${target}.${process.pid}.part`;
  const args = ['-q', ...pipeline.map((part) => (part === '$OUT' ? `location=${partial}` : part))];
  const result = spawnSync('gst-launch-1.0', args, { timeout: GST_TIMEOUT_MS, stdio: ['ignore', 'ignore', 'pipe'] });
  if (result.status === 0 && existsSync(partial)) {
    renameSync(partial, target);
    return true;
  }
  rmSync(partial, { force: true });
  return false;
}

function make(file: string, build: () => string[] | string): Buffer | null {
  const target = join(MEDIA_DIR, file);
  if (existsSync(target)) return readFileSync(target);
  const pipeline = build();
  if (typeof pipeline === 'string' || !run(pipeline, target)) {
    if (!warned) {
      warned = true;
      const why = typeof pipeline === 'string' ? pipeline : 'gst-launch-1.0 failed';
      process.stderr.write(`test-service: sample media not made (${why}); the seed serves stand-ins instead\n`);
    }
    return null;
  }
  return readFileSync(target);
}

export interface SampleMedia {
  voiceNote: Buffer | null;
  video: Buffer | null;
}

/** The sample files, made first if missing; null for any that cannot be made here. */
export function sampleMedia(): SampleMedia {
  mkdirSync(MEDIA_DIR, { recursive: true });
  let aac: string | null | undefined;
  const aacEncoder = () => (aac === undefined ? (aac = firstElement(['avenc_aac', 'voaacenc', 'fdkaacenc'])) : aac);

  const voiceNote = make(VOICE_NOTE.file, () => {
    const encoder = aacEncoder();
    if (!encoder) return 'no AAC encoder';
    return [...audioBranch(encoder, VOICE_NOTE.durationMs, VOICE_NOTE.frequency, 0.3), '!', 'mp4mux', 'faststart=true', '!', 'filesink', '$OUT'];
  });

  const video = make(VIDEO.file, () => {
    const encoder = aacEncoder();
    const h264 = firstElement(['x264enc', 'openh264enc']);
    if (!encoder || !h264) return encoder ? 'no H.264 encoder' : 'no AAC encoder';
    const frames = Math.round((VIDEO.durationMs / 1000) * VIDEO.fps);
    return [
      'mp4mux', 'name=mux', 'faststart=true', '!', 'filesink', '$OUT',
      'videotestsrc', `num-buffers=${frames}`, 'pattern=ball',
      '!', `video/x-raw,width=${VIDEO.width},height=${VIDEO.height},framerate=${VIDEO.fps}/1`,
      '!', 'videoconvert', '!', ...encoderArgs(h264, 300_000), '!', 'h264parse', '!', 'queue', '!', 'mux.',
      ...audioBranch(encoder, VIDEO.durationMs, 440, 0.2), '!', 'queue', '!', 'mux.',
    ];
  });

  return { voiceNote, video };
}
