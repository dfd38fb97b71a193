import { describe, expect, it } from 'vitest';
import { placeReactionPicker } from './placement';

const view = { width: 1000, height: 800 };
const panel = { width: 300, height: 50 };
const anchorAt = (top: number, left: number, width = 40, height = 30) => ({ top, bottom: top + height, left, width });

describe('placeReactionPicker', () => {
  it.each([
    ['room above: 6 px over the anchor, centred', anchorAt(400, 480), { top: 344, left: 350 }],
    ['anchor 20 px from the top: 6 px under it', anchorAt(20, 480), { top: 56, left: 350 }],
    ['at the right edge: kept 8 px inside', anchorAt(400, 980, 20), { top: 344, left: 692 }],
    ['at the left edge: kept 8 px inside', anchorAt(400, 0, 20), { top: 344, left: 8 }],
    ['tall anchor at the top: below, but not past the bottom margin', anchorAt(10, 480, 40, 900), { top: 742, left: 350 }],
  ])('%s', (_name, anchor, expected) => {
    expect(placeReactionPicker(anchor, panel, view)).toEqual(expected);
  });
});
