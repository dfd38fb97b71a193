// Whether other members' devices can play a video: its video must be H.264
// and its audio AAC. Only the top-level box headers and the movie box are
// read from the file, so a large video costs a few small reads.
import {
  findChildBox,
  findEsdsBox,
  esdsObjectType,
  MAX_MOOV_BYTES,
  MAX_TOP_LEVEL_BOXES,
  readBoxes,
  readFourcc,
  readUint32,
  readUint64,
} from './mp4-boxes';

export interface Mp4Track {
  kind: 'video' | 'audio' | 'other';
  /** The first sample entry's code, e.g. avc1, hvc1, mp4a. */
  fourcc: string;
  /** For mp4a entries with a readable esds only. */
  objectType?: number;
}

/** MPEG-4 audio and the three MPEG-2 AAC profiles, as esds object type indications. */
export const AAC_OBJECT_TYPES: ReadonlySet<number> = new Set([64, 102, 103, 104]);
const H264 = ['avc1', 'avc3'];

export const VIDEO_FORMAT_MESSAGE = "This video uses a format other devices can't play — export it as H.264 MP4.";

export class VideoFormatError extends Error {
  override readonly name = 'VideoFormatError';

  /** The verdict, kept for diagnosis; never shown. */
  constructor(readonly detail: string) {
    super(VIDEO_FORMAT_MESSAGE);
  }
}

function trackKind(handler: string | null): Mp4Track['kind'] {
  if (handler === 'vide') return 'video';
  if (handler === 'soun') return 'audio';
  return 'other';
}

/** The tracks of the movie box found among the top-level boxes of the bytes. */
export function mp4Tracks(bytes: Uint8Array): Mp4Track[] {
  const moov = readBoxes(bytes, 0, bytes.length).find((box) => box.type === 'moov');
  if (!moov) return [];
  const tracks: Mp4Track[] = [];
  for (const trak of readBoxes(bytes, moov.body, moov.end)) {
    if (trak.type !== 'trak') continue;
    const mdia = findChildBox(bytes, trak, 'mdia');
    if (!mdia) continue;
    const hdlr = findChildBox(bytes, mdia, 'hdlr');
    const handler = hdlr && hdlr.body + 12 <= hdlr.end ? readFourcc(bytes, hdlr.body + 8) : null;
    const minf = findChildBox(bytes, mdia, 'minf');
    const stbl = minf && findChildBox(bytes, minf, 'stbl');
    const stsd = stbl && findChildBox(bytes, stbl, 'stsd');
    if (!stsd) continue;
    // After the version, flags and entry count.
    const entry = readBoxes(bytes, stsd.body + 8, stsd.end)[0];
    if (!entry) continue;
    const track: Mp4Track = { kind: trackKind(handler), fourcc: entry.type };
    if (entry.type === 'mp4a') {
      const esds = findEsdsBox(bytes, entry.body, entry.end);
      const objectType = esds && esdsObjectType(bytes, esds);
      if (objectType !== undefined) track.objectType = objectType;
    }
    tracks.push(track);
  }
  return tracks;
}

/** Null when the video is fine, else what is wrong with it. */
export function codecVerdict(tracks: readonly Mp4Track[]): string | null {
  const video = tracks.filter((track) => track.kind === 'video');
  const audio = tracks.filter((track) => track.kind === 'audio');
  if (video.length === 0) return 'no-video';
  if (video.some((track) => !H264.includes(track.fourcc))) return `video:${video.map((t) => t.fourcc).join(',')}`;
  const badAudio = (track: Mp4Track) =>
    track.fourcc !== 'mp4a' || (track.objectType !== undefined && !AAC_OBJECT_TYPES.has(track.objectType));
  if (audio.some(badAudio)) return `audio:${audio.map((t) => t.fourcc).join(',')}`;
  return null;
}

async function readSlice(file: Blob, start: number, end: number): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

/**
 * The movie box (with its header) found by walking the top-level headers, or
 * null: none within the first 10,000 boxes, larger than 64 MiB, running past
 * the end of the file, a header that does not make sense, or a file that
 * cannot be read.
 */
export async function readMoovBox(file: Blob): Promise<Uint8Array | null> {
  try {
    let offset = 0;
    for (let step = 0; step < MAX_TOP_LEVEL_BOXES && offset + 8 <= file.size; step++) {
      const header = await readSlice(file, offset, offset + 16);
      let size: number = readUint32(header, 0) ?? 0;
      const type = readFourcc(header, 4);
      let headerSize = 8;
      if (size === 1 && header.length >= 16) {
        size = readUint64(header, 8)!;
        headerSize = 16;
      } else if (size === 0) {
        size = file.size - offset;
      }
      if (size < headerSize) return null;
      // A box claiming more than the file holds (or more than can be addressed) ends the walk.
      if (offset + size > file.size) return null;
      if (type === 'moov') return size > MAX_MOOV_BYTES ? null : await readSlice(file, offset, offset + size);
      offset += size;
    }
    return null;
  } catch {
    return null;
  }
}

/** Resolves when the video is fine; fails with `VideoFormatError` otherwise. */
export async function checkVideoCodecs(file: Blob): Promise<void> {
  const moov = await readMoovBox(file);
  const verdict = moov === null ? 'unreadable' : codecVerdict(mp4Tracks(moov));
  if (verdict !== null) throw new VideoFormatError(verdict);
}
