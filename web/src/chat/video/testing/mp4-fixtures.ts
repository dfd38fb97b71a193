// Small MP4 and QuickTime files built byte by byte for the video checks: just
// the boxes the walk reads, with the sizes each case needs, and files from
// the muxer library for a second opinion on what real files look like.
import { ArrayBufferTarget, Muxer } from 'mp4-muxer';

type Part = Uint8Array | readonly number[];

export function concat(...parts: Part[]): Uint8Array {
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export const u32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
export const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
export const zeros = (n: number) => new Uint8Array(n);

export function box(type: string, ...parts: Part[]): Uint8Array {
  const body = concat(...parts);
  return concat(u32(8 + body.length), ascii(type), body);
}

/** A box in the 64-bit size form. */
export function largeBox(type: string, ...parts: Part[]): Uint8Array {
  const body = concat(...parts);
  const size = 16 + body.length;
  return concat(u32(1), ascii(type), u32(Math.floor(size / 2 ** 32)), u32(size >>> 0), body);
}

/** An esds box: ES_Descriptor (with optional flags) holding a DecoderConfigDescriptor. */
export function esds(objectType: number, { flags = 0, longLengths = false } = {}): Uint8Array {
  const length = (n: number) => (longLengths ? [0x80, 0x80, 0x80, n] : [n]);
  const optional = [
    ...(flags & 0x80 ? [0, 7] : []),
    ...(flags & 0x40 ? [3, ...ascii('a:b')] : []),
    ...(flags & 0x20 ? [0, 9] : []),
  ];
  const config = [4, ...length(13), objectType, 0x15, ...zeros(11)];
  const es = [0, 1, flags, ...optional, ...config, 6, 1, 2];
  return box('esds', [0, 0, 0, 0], [3, ...length(es.length)], es);
}

export function videoEntry(fourcc: string): Uint8Array {
  return box(fourcc, zeros(78), box(fourcc.startsWith('avc') ? 'avcC' : 'hvcC', [1, 100, 0, 30]));
}

export function audioEntry(fourcc = 'mp4a', objectType: number | null = 0x40): Uint8Array {
  return box(fourcc, zeros(28), ...(objectType === null ? [] : [esds(objectType)]));
}

export function trak(handler: string | null, entry: Uint8Array | null): Uint8Array {
  const hdlr = handler === null ? [] : [box('hdlr', zeros(4), ascii('mhlr'), ascii(handler), zeros(12), [0])];
  const stsd = entry === null ? [] : [box('stsd', zeros(4), u32(1), entry)];
  return box(
    'trak',
    box('tkhd', zeros(84)),
    box('mdia', box('mdhd', zeros(24)), ...hdlr, box('minf', box('vmhd', zeros(12)), box('stbl', ...stsd))),
  );
}

export function moov(...traks: Uint8Array[]): Uint8Array {
  return box('moov', box('mvhd', zeros(100)), ...traks);
}

export const ftyp = (brand = 'isom') => box('ftyp', ascii(brand), zeros(4), ascii(brand), ascii('mp41'));
export const H264_AAC = () => moov(trak('vide', videoEntry('avc1')), trak('soun', audioEntry()));

export function mp4File(...boxes: Uint8Array[]): File {
  return new File([concat(...boxes) as Uint8Array<ArrayBuffer>], 'clip.mp4', { type: 'video/mp4' });
}

/** The Opus identification header the muxer copies into its dOps box. */
const opusHead = () => concat(ascii('OpusHead'), [1, 1, 0, 0, 0x80, 0xbb, 0, 0, 0, 0, 0]);

/** A file written by the muxer library with one chunk per track; its movie box comes after the media data. */
export function muxedFile(video: 'avc' | 'hevc' | null, audio: 'aac' | 'opus' | null): File {
  const muxer = new Muxer({
    target: new ArrayBufferTarget(),
    ...(video ? { video: { codec: video, width: 64, height: 48 } } : {}),
    ...(audio ? { audio: { codec: audio, numberOfChannels: 1, sampleRate: 48_000 } } : {}),
    fastStart: false,
  });
  if (video) {
    muxer.addVideoChunkRaw(zeros(100), 'key', 0, 33_333, {
      decoderConfig: { codec: video === 'avc' ? 'avc1.42001f' : 'hvc1.1.6.L93.B0', description: zeros(23) },
    });
  }
  if (audio) {
    muxer.addAudioChunkRaw(zeros(50), 'key', 0, 21_333, {
      decoderConfig: { codec: audio === 'aac' ? 'mp4a.40.2' : 'opus', numberOfChannels: 1, sampleRate: 48_000, description: audio === 'aac' ? new Uint8Array([0x11, 0x88]) : opusHead() },
    });
  }
  muxer.finalize();
  return new File([muxer.target.buffer], 'muxed.mp4', { type: 'video/mp4' });
}

/** The test page's Blob lacks arrayBuffer(); browsers and the web view have it. */
export function installBlobArrayBuffer(): void {
  if (typeof Blob.prototype.arrayBuffer === 'function') return;
  Blob.prototype.arrayBuffer = function arrayBuffer(this: Blob) {
    return new Promise<ArrayBuffer>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(this);
    });
  };
}
