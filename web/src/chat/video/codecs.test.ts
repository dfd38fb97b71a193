import { beforeAll, describe, expect, it } from 'vitest';
import { checkVideoCodecs, codecVerdict, mp4Tracks, readMoovBox, VideoFormatError } from './codecs';
import { esdsObjectType, findEsdsBox, readBoxes, readDescriptorLength } from './mp4-boxes';
import {
  ascii,
  audioEntry,
  box,
  concat,
  esds,
  ftyp,
  H264_AAC,
  installBlobArrayBuffer,
  largeBox,
  moov,
  mp4File,
  muxedFile,
  trak,
  u32,
  videoEntry,
  zeros,
} from './testing/mp4-fixtures';

beforeAll(installBlobArrayBuffer);

/** The verdict the outbox would act on: null when fine, else the error's detail. */
async function verdictOf(file: Blob): Promise<string | null> {
  try {
    await checkVideoCodecs(file);
    return null;
  } catch (error) {
    if (!(error instanceof VideoFormatError)) throw error;
    expect(error.message).toBe("This video uses a format other devices can't play — export it as H.264 MP4.");
    return error.detail;
  }
}

const MDAT_BYTES = 3 * 1024 * 1024;

describe('checkVideoCodecs', () => {
  const rows: { name: string; file: () => File; verdict: string | null }[] = [
    { name: 'MP4 with H.264 and AAC', file: () => mp4File(ftyp(), box('mdat', zeros(64)), H264_AAC()), verdict: null },
    { name: 'QuickTime with H.264 and AAC', file: () => mp4File(ftyp('qt  '), box('wide'), H264_AAC()), verdict: null },
    { name: 'H.264 without audio', file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('avc3')))), verdict: null },
    {
      name: 'AAC as an MPEG-2 profile, and an mp4a without esds',
      file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('avc1')), trak('soun', audioEntry('mp4a', 0x67)), trak('soun', audioEntry('mp4a', null)))),
      verdict: null,
    },
    {
      name: 'HEVC (hvc1)',
      file: () => mp4File(ftyp('qt  '), moov(trak('vide', videoEntry('hvc1')), trak('soun', audioEntry()))),
      verdict: 'video:hvc1',
    },
    { name: 'HEVC (hev1)', file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('hev1')))), verdict: 'video:hev1' },
    {
      name: 'two video tracks, one HEVC',
      file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('avc1')), trak('vide', videoEntry('hvc1')))),
      verdict: 'video:avc1,hvc1',
    },
    { name: 'audio only', file: () => mp4File(ftyp(), moov(trak('soun', audioEntry()))), verdict: 'no-video' },
    {
      name: 'MPEG-1 audio in an mp4a entry',
      file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('avc1')), trak('soun', audioEntry('mp4a', 0x6b)))),
      verdict: 'audio:mp4a',
    },
    {
      name: 'audio that is not mp4a',
      file: () => mp4File(ftyp(), moov(trak('vide', videoEntry('avc1')), trak('soun', audioEntry('Opus', null)))),
      verdict: 'audio:Opus',
    },
    {
      name: 'a track without handler counts as other',
      file: () => mp4File(ftyp(), moov(trak(null, videoEntry('avc1')))),
      verdict: 'no-video',
    },
    { name: 'truncated before the movie box', file: () => mp4File(ftyp(), box('mdat', zeros(64))).slice(0, 60) as File, verdict: 'unreadable' },
    {
      name: 'truncated inside the movie box',
      file: () => mp4File(ftyp(), H264_AAC()).slice(0, 200) as File,
      verdict: 'unreadable',
    },
    {
      name: 'movie box after a large media box',
      file: () => mp4File(ftyp(), box('mdat', zeros(MDAT_BYTES)), H264_AAC()),
      verdict: null,
    },
    {
      name: 'movie box after a large media box in the 64-bit form',
      file: () => mp4File(ftyp(), largeBox('mdat', zeros(MDAT_BYTES)), H264_AAC()),
      verdict: null,
    },
    {
      name: 'a box claiming a size past the file',
      file: () => mp4File(ftyp(), concat(u32(1_000_000), ascii('free'), zeros(8)), H264_AAC()),
      verdict: 'unreadable',
    },
    {
      name: 'a 64-bit size too large to address',
      file: () => mp4File(ftyp(), concat(u32(1), ascii('mdat'), [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf0]), H264_AAC()),
      verdict: 'unreadable',
    },
    {
      name: 'a zero-size box (to the end of the file) before the movie box',
      file: () => mp4File(ftyp(), concat(u32(0), ascii('mdat'), zeros(32)), H264_AAC()),
      verdict: 'unreadable',
    },
    {
      name: 'a zero-size movie box at the end',
      file: () => mp4File(ftyp(), concat(u32(0), H264_AAC().slice(4))),
      verdict: null,
    },
    { name: 'a size smaller than its header', file: () => mp4File(concat(u32(4), ascii('ftyp'), zeros(64))), verdict: 'unreadable' },
    { name: 'an empty file', file: () => mp4File(), verdict: 'unreadable' },
    { name: 'the muxer’s H.264 and AAC', file: () => muxedFile('avc', 'aac'), verdict: null },
    { name: 'the muxer’s HEVC and AAC', file: () => muxedFile('hevc', 'aac'), verdict: 'video:hvc1' },
    { name: 'the muxer’s H.264 and Opus', file: () => muxedFile('avc', 'opus'), verdict: 'audio:Opus' },
    { name: 'the muxer’s AAC alone', file: () => muxedFile(null, 'aac'), verdict: 'no-video' },
  ];

  it.each(rows)('$name: $verdict', async ({ file, verdict }) => {
    expect(await verdictOf(file())).toBe(verdict);
  });

  it('reads only box headers and the movie box, not the media data', async () => {
    const file = mp4File(ftyp(), box('mdat', zeros(MDAT_BYTES)), H264_AAC());
    const read: number[] = [];
    const slice = file.slice.bind(file);
    file.slice = (start?: number, end?: number) => {
      read.push((end ?? file.size) - (start ?? 0));
      return slice(start, end);
    };
    const bytes = await readMoovBox(file);
    expect(bytes!.length).toBe(H264_AAC().length);
    expect(read.reduce((a, b) => a + b, 0)).toBeLessThan(H264_AAC().length + 64);
  });

  it('refuses a movie box over 64 MiB without reading it', async () => {
    const huge = concat(u32(64 * 1024 * 1024 + 8 + 1), ascii('moov'));
    const file = new File([huge as Uint8Array<ArrayBuffer>], 'big.mp4');
    Object.defineProperty(file, 'size', { value: 64 * 1024 * 1024 + 9 });
    expect(await readMoovBox(file)).toBeNull();
  });
});

describe('the walk functions', () => {
  it('reads descriptor lengths of one to four bytes, and nothing past the end', () => {
    expect(readDescriptorLength(new Uint8Array([0x19]), 0)).toEqual([0x19, 1]);
    expect(readDescriptorLength(new Uint8Array([0x81, 0x01]), 0)).toEqual([129, 2]);
    expect(readDescriptorLength(new Uint8Array([0x80, 0x80, 0x80, 0x19, 0x55]), 0)).toEqual([0x19, 4]);
    // A fifth byte never belongs to the length.
    expect(readDescriptorLength(new Uint8Array([0xff, 0xff, 0xff, 0xff, 0x01]), 0)).toEqual([2 ** 28 - 1, 4]);
    expect(readDescriptorLength(new Uint8Array([0x80]), 0)).toBeNull();
  });

  it.each([
    { flags: 0, longLengths: false },
    { flags: 0x80, longLengths: false },
    { flags: 0x40, longLengths: true },
    { flags: 0xe0, longLengths: true },
  ])('finds the object type past ES flags $flags (long lengths: $longLengths)', ({ flags, longLengths }) => {
    const entry = box('mp4a', zeros(28), esds(0x40, { flags, longLengths }));
    const found = findEsdsBox(entry, 8, entry.length)!;
    expect(found.start).toBe(36);
    expect(esdsObjectType(entry, found)).toBe(0x40);
  });

  it('finds no object type in a cut esds', () => {
    const whole = esds(0x40);
    for (let length = 8; length < whole.length - 15; length++) {
      const cut = whole.slice(0, length);
      expect(esdsObjectType(cut, { type: 'esds', start: 0, body: 8, end: whole.length })).toBeUndefined();
    }
  });

  it('stops a level at the first box that does not fit', () => {
    const bytes = concat(box('free', zeros(4)), u32(3), ascii('bad!'), box('free'));
    expect(readBoxes(bytes, 0, bytes.length).map((b) => [b.type, b.start, b.end])).toEqual([['free', 0, 12]]);
    expect(readBoxes(bytes, 0, 10_000)).toHaveLength(1);
  });

  it('gives the verdict from the tracks', () => {
    expect(codecVerdict(mp4Tracks(H264_AAC()))).toBeNull();
    expect(mp4Tracks(H264_AAC())).toEqual([
      { kind: 'video', fourcc: 'avc1' },
      { kind: 'audio', fourcc: 'mp4a', objectType: 0x40 },
    ]);
    expect(mp4Tracks(new Uint8Array())).toEqual([]);
  });
});

/** A small fixed-seed generator, so a failing file can be made again. */
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('the walk over hostile files', () => {
  const next = random(0x5eed);
  const int = (n: number) => Math.floor(next() * n);
  const SIZES = [0, 1, 7, 8, 12, 16, 0x7fffffff, 0xffffffff];
  const seeds = [
    concat(ftyp(), H264_AAC()),
    concat(ftyp('qt  '), largeBox('mdat', zeros(40)), moov(trak('vide', videoEntry('hvc1')), trak('soun', audioEntry('mp4a', 0x6b)))),
    concat(ftyp(), moov(trak('soun', box('mp4a', zeros(28), esds(0x40, { flags: 0xe0, longLengths: true }))))),
  ];

  function mutate(seed: Uint8Array): Uint8Array {
    const bytes = seed.slice(0, int(4) === 0 ? int(seed.length + 1) : seed.length);
    const changes = 1 + int(8);
    for (let i = 0; i < changes && bytes.length > 0; i++) {
      const at = int(bytes.length);
      if (int(3) === 0 && at + 4 <= bytes.length) bytes.set(u32(SIZES[int(SIZES.length)]!), at);
      else bytes[at] = int(256);
    }
    return bytes;
  }

  function randomFile(): Uint8Array {
    const bytes = new Uint8Array(int(600));
    for (let i = 0; i < bytes.length; i++) bytes[i] = int(256);
    // Plant a few real box types, so the walk goes deeper than the first header.
    for (const type of ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stsd', 'mp4a', 'esds']) {
      if (bytes.length >= 8 && int(2) === 0) bytes.set(ascii(type), int(bytes.length - 3));
    }
    return bytes.slice(0, bytes.length);
  }

  it('gives a verdict for thousands of random and mutated files without throwing', async () => {
    const files = [
      ...Array.from({ length: 2000 }, () => mutate(seeds[int(seeds.length)]!)),
      ...Array.from({ length: 1500 }, randomFile),
    ];
    const verdicts = new Set<string | null>();
    for (const bytes of files) {
      // The pure walk over the bytes, and the whole check over the file.
      const verdict = codecVerdict(mp4Tracks(bytes));
      expect(verdict === null || typeof verdict === 'string').toBe(true);
      verdicts.add(await verdictOf(new Blob([bytes as Uint8Array<ArrayBuffer>])));
    }
    // The mutations reach every outcome, not only "unreadable".
    expect([...verdicts].sort()).toEqual(expect.arrayContaining([null, 'no-video', 'unreadable']));
  }, 60_000);
});
