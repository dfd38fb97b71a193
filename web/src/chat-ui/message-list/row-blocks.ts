// The rendered rows in blocks of about sixteen, each a memoised component: an
// arrival at the bottom (and the oldest row leaving at the top) renders the two
// blocks at the ends, while every other block is skipped after one comparison
// instead of its rows' props being compared one by one. A row's block is fixed
// by the loaded list alone, never by where the window starts, so rows stay
// with their block (and mounted) as the window moves.
import type { MessageRow } from '../../chat/message-text';
import type { Message } from '../../foundation/schemas';

/** The key of the rows before the first message that starts a block. */
const HEAD_KEY = 'head';

/** About one message in sixteen starts a block, chosen by its id alone (the top bits of a multiplicative hash). */
export function startsBlock(id: number): boolean {
  return Math.imul(id, 0x9e3779b1) >>> 28 === 0;
}

/** The key of the block that the loaded message at `index` is in: the nearest message at or before it that starts one. */
export function blockKeyAt(messages: readonly Message[], index: number): string {
  for (let i = Math.min(index, messages.length - 1); i >= 0; i--) {
    const id = messages[i]!.id;
    if (startsBlock(id)) return `b${id}`;
  }
  return HEAD_KEY;
}

export interface RowBlock {
  key: string;
  rows: MessageRow[];
}

/**
 * Splits each day's rows into blocks; `leadKey` is the block that the row
 * before the first day's is in. A block that spans two days is in both.
 */
export function splitIntoBlocks(days: readonly (readonly MessageRow[])[], leadKey: string): RowBlock[][] {
  let key = leadKey;
  return days.map((rows) => {
    const blocks: RowBlock[] = [];
    for (const row of rows) {
      const starts = startsBlock(row.message.id);
      if (starts) key = `b${row.message.id}`;
      if (starts || blocks.length === 0) blocks.push({ key, rows: [] });
      blocks[blocks.length - 1]!.rows.push(row);
    }
    return blocks;
  });
}

/** True when two blocks would render the same rows in the same way. */
export function sameRows(a: readonly MessageRow[], b: readonly MessageRow[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (x.message !== y.message || x.mine !== y.mine || x.first !== y.first || x.last !== y.last) return false;
  }
  return true;
}
