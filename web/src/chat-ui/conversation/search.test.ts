import { describe, expect, it } from 'vitest';
import { msg } from '../message-list/test-messages';
import { keepCurrentMatch, matchCounter, searchMatches, wrapIndex } from './search';

const messages = [
  msg(1, 2, { content: 'Lunch on Friday?' }),
  msg(2, 3, { content: 'Nothing to see' }),
  msg(3, 2, { type: 'audio', content: null, transcript: 'Sorry, LUNCH is off' }),
  msg(4, 2, { content: 'lunch again', is_deleted: true }),
  msg(5, 3, { content: 'Ask @[12:Bea Okafor] about lunch' }),
  msg(6, 1, { content: 'ping @[12:Bea Okafor]' }),
];

describe('in-chat search', () => {
  it.each([
    ['content and transcripts, not deleted messages, case-blind', ' lunch ', [1, 3, 5]],
    ['a mention reads as its at-sign name', '@bea', [5, 6]],
    ['the mention markup itself does not match', '[12:', []],
    ['blank text matches nothing', '   ', []],
  ])('%s', (_name, text, expected) => {
    expect(searchMatches(messages, text)).toEqual(expected);
  });

  it('3 matches: the newest reads 1 of 3, Enter moves older and wraps 3 → 1', () => {
    const count = 3;
    let index = count - 1;
    const seen = [matchCounter('x', count, index)];
    for (let press = 0; press < 3; press++) {
      index = wrapIndex(index - 1, count);
      seen.push(matchCounter('x', count, index));
    }
    expect(seen).toEqual(['1 of 3', '2 of 3', '3 of 3', '1 of 3']);
    expect(wrapIndex(index + 1, count)).toBe(0);
  });

  it.each([
    ['', 0, 0, ''],
    ['x', 0, 0, 'No matches'],
    ['x', 5, 0, '5 of 5'],
  ])('counter for %j with %i matches at %i', (text, count, index, expected) => {
    expect(matchCounter(text, count, index)).toBe(expected);
  });

  it.each([
    ['older matches loaded in front keep the same message current', [10, 20, 30], 1, [2, 4, 10, 20, 30], 3],
    ['the newest stays the newest', [10, 20, 30], 2, [1, 10, 20, 30], 3],
    ['a match that left keeps the index in bounds', [10, 20, 30], 2, [10, 20], 1],
    ['no matches any more', [10], 0, [], 0],
  ])('%s', (_name, before, index, after, expected) => {
    expect(keepCurrentMatch(before[index], index, after)).toBe(expected);
  });
});
