import { describe, expect, it } from 'vitest';
import { blockKeyAt, splitIntoBlocks, startsBlock } from './row-blocks';
import { msg, range } from './test-messages';

const rowsOf = (messages: ReturnType<typeof msg>[]) => messages.map((message) => ({ message, mine: false, first: true, last: true }));

describe('row blocks', () => {
  // Ids as a group sees them: consecutive, or spread among other groups' messages.
  it.each([
    ['consecutive ids', range(1000, 1200)],
    ['every 7th id', range(0, 1200).map((i) => 5000 + i * 7)],
    ['every 64th id', range(0, 1200).map((i) => 5000 + i * 64)],
  ])('%s: a row is in the same block wherever the window starts and however the days split', (_name, ids) => {
    const messages = ids.map((id) => msg(id, 2));
    const whole = messages.map((_, index) => blockKeyAt(messages, index));
    // Windows of 300 moved by 120, and by one row (an arrival with the oldest row leaving).
    for (const start of [0, 1, 2, 120, 240, 241, 600, 899]) {
      const rows = rowsOf(messages.slice(start, start + 300));
      // Day breaks at a few places, one of them at the window's first row.
      const days = [rows.slice(0, 0), rows.slice(0, 37), rows.slice(37, 38), rows.slice(38, 200), rows.slice(200)];
      const keys = splitIntoBlocks(days, blockKeyAt(messages, start - 1)).flatMap((blocks) =>
        blocks.flatMap((block) => block.rows.map(() => block.key)),
      );
      expect(keys).toEqual(whole.slice(start, start + 300));
      // A block's key is unique within each day.
      for (const blocks of splitIntoBlocks(days, 'head')) expect(new Set(blocks.map((b) => b.key)).size).toBe(blocks.length);
    }
    // Blocks of about sixteen rows: fewer would compare more blocks, more would compare more rows per arrival.
    const starts = ids.filter(startsBlock).length;
    expect(ids.length / starts).toBeGreaterThan(8);
    expect(ids.length / starts).toBeLessThan(32);
  });
});
