// A walk over the box structure of MP4 and QuickTime files (ISO/IEC 14496-12),
// far enough to name the codecs of the tracks. The bytes come from a file the
// member picked, so nothing in them is trusted: every read is checked against
// the data it reads from, a size that would pass the end stops the walk, and
// a size too large for a safe integer counts as passing the end.

export interface Mp4Box {
  type: string;
  /** Offset of the box's first byte. */
  start: number;
  /** Offset after the box's header. */
  body: number;
  /** Offset after the box. */
  end: number;
}

/** Top-level boxes read before giving up on finding the movie box. */
export const MAX_TOP_LEVEL_BOXES = 10_000;
/** The largest movie box read into memory (64 MiB). */
export const MAX_MOOV_BYTES = 67_108_864;

export function readUint32(bytes: Uint8Array, offset: number): number | null {
  if (offset < 0 || offset + 4 > bytes.length) return null;
  return ((bytes[offset]! << 24) | (bytes[offset + 1]! << 16) | (bytes[offset + 2]! << 8) | bytes[offset + 3]!) >>> 0;
}

/** The 64-bit size of a large box; Infinity when it is beyond what a safe integer holds. */
export function readUint64(bytes: Uint8Array, offset: number): number | null {
  const high = readUint32(bytes, offset);
  const low = readUint32(bytes, offset + 4);
  if (high === null || low === null) return null;
  const value = high * 2 ** 32 + low;
  return value > Number.MAX_SAFE_INTEGER ? Infinity : value;
}

/** The four-character code at the offset, or the empty text past the end. */
export function readFourcc(bytes: Uint8Array, offset: number): string {
  if (offset < 0 || offset + 4 > bytes.length) return '';
  return String.fromCharCode(bytes[offset]!, bytes[offset + 1]!, bytes[offset + 2]!, bytes[offset + 3]!);
}

/** The boxes of one level between start and end; stops at the first size that does not fit. */
export function readBoxes(bytes: Uint8Array, start: number, end: number): Mp4Box[] {
  const limit = Math.min(end, bytes.length);
  const boxes: Mp4Box[] = [];
  let c = Math.max(0, start);
  while (c + 8 <= limit) {
    let size: number = readUint32(bytes, c)!;
    const type = readFourcc(bytes, c + 4);
    let body = c + 8;
    if (size === 1) {
      if (c + 16 > limit) break;
      size = readUint64(bytes, c + 8)!;
      body = c + 16;
    } else if (size === 0) {
      size = limit - c;
    }
    if (size < body - c || c + size > limit) break;
    boxes.push({ type, start: c, body, end: c + size });
    c += size;
  }
  return boxes;
}

/** The first child of the box with that type, reading children from its body plus skip. */
export function findChildBox(bytes: Uint8Array, box: Mp4Box, type: string, skip = 0): Mp4Box | undefined {
  return readBoxes(bytes, box.body + skip, box.end).find((child) => child.type === type);
}

/**
 * A descriptor's length (ISO/IEC 14496-1): up to four bytes of seven bits
 * each, a clear high bit ending it. Null when the bytes run out first.
 */
export function readDescriptorLength(bytes: Uint8Array, offset: number, end = bytes.length): [number, number] | null {
  const limit = Math.min(end, bytes.length);
  let value = 0;
  let at = offset;
  for (let count = 0; count < 4; count++) {
    if (at < 0 || at >= limit) return null;
    const byte = bytes[at++]!;
    value = value * 128 + (byte & 0x7f);
    if ((byte & 0x80) === 0) break;
  }
  return [value, at];
}

const ES_DESCRIPTOR = 3;
const DECODER_CONFIG_DESCRIPTOR = 4;

/** The object type indication of an esds box's decoder configuration, or undefined. */
export function esdsObjectType(bytes: Uint8Array, esds: Mp4Box): number | undefined {
  const limit = Math.min(esds.end, bytes.length);
  const at = (offset: number) => (offset >= 0 && offset < limit ? bytes[offset] : undefined);
  // Version and flags of the full box.
  let p = esds.body + 4;
  if (at(p) !== ES_DESCRIPTOR) return undefined;
  const esLength = readDescriptorLength(bytes, p + 1, limit);
  if (!esLength) return undefined;
  p = esLength[1] + 2; // ES_ID
  const flags = at(p);
  if (flags === undefined) return undefined;
  p += 1;
  if (flags & 0x80) p += 2; // dependsOn_ES_ID
  if (flags & 0x40) {
    const urlLength = at(p);
    if (urlLength === undefined) return undefined;
    p += 1 + urlLength;
  }
  if (flags & 0x20) p += 2; // OCR_ES_Id
  if (at(p) !== DECODER_CONFIG_DESCRIPTOR) return undefined;
  const configLength = readDescriptorLength(bytes, p + 1, limit);
  if (!configLength) return undefined;
  return at(configLength[1]);
}

/**
 * The esds box inside an mp4a sample entry. The entry's fixed fields differ
 * between MP4 and the QuickTime versions (which may wrap esds in a further
 * box), so the bytes are scanned rather than parsed.
 */
export function findEsdsBox(bytes: Uint8Array, start: number, end: number): Mp4Box | undefined {
  const limit = Math.min(end, bytes.length);
  for (let a = Math.max(0, start); a + 8 <= limit; a++) {
    if (bytes[a + 4] !== 0x65 || readFourcc(bytes, a + 4) !== 'esds') continue;
    const size = readUint32(bytes, a)!;
    if (size >= 12 && a + size <= limit) return { type: 'esds', start: a, body: a + 8, end: a + size };
  }
  return undefined;
}
