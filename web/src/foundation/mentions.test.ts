import { describe, expect, it } from 'vitest';
import { decodeMentions, encodeMentions, mentionToken, parseMentions, stripMentionMarkup } from './mentions';

describe('parseMentions', () => {
  it.each([
    ['', []],
    ['plain text', [{ kind: 'text', text: 'plain text' }]],
    [
      '@[1:Ann] and @[22:Bo Li]!',
      [
        { kind: 'mention', userId: 1, name: 'Ann' },
        { kind: 'text', text: ' and ' },
        { kind: 'mention', userId: 22, name: 'Bo Li' },
        { kind: 'text', text: '!' },
      ],
    ],
    [
      '@[1:Ann]@[2:Bo]',
      [
        { kind: 'mention', userId: 1, name: 'Ann' },
        { kind: 'mention', userId: 2, name: 'Bo' },
      ],
    ],
    ['@[Ann] and @[x:Ann] and @[3:]', [{ kind: 'text', text: '@[Ann] and @[x:Ann] and @[3:]' }]],
  ])('%j', (text, segments) => {
    expect(parseMentions(text)).toEqual(segments);
  });
});

describe('stripMentionMarkup', () => {
  it('shows each token as "@" and the name; nothing gives the empty text', () => {
    expect(stripMentionMarkup('Hi @[1:Ann], see @[2:Bo]')).toBe('Hi @Ann, see @Bo');
    expect(stripMentionMarkup(null)).toBe('');
    expect(stripMentionMarkup(undefined)).toBe('');
  });
});

describe('encodeMentions and decodeMentions', () => {
  it('round-trip "@Anna" beside "Ann" whichever order the mentions come in', () => {
    const text = '  @Ann meet @Anna, @Ann  ';
    for (const mentions of [
      [
        { id: 1, name: 'Ann' },
        { id: 2, name: 'Anna' },
      ],
      [
        { id: 2, name: 'Anna' },
        { id: 1, name: 'Ann' },
      ],
    ]) {
      const stored = encodeMentions(text, mentions);
      expect(stored).toBe('@[1:Ann] meet @[2:Anna], @[1:Ann]');
      expect(decodeMentions(stored)).toEqual({
        text: '@Ann meet @Anna, @Ann',
        mentions: [
          { id: 1, name: 'Ann' },
          { id: 2, name: 'Anna' },
        ],
      });
    }
  });

  it('a mention without a name is written as "Member" and its id', () => {
    const stored = encodeMentions('cc @Member 7 and @Member 8', [
      { id: 7, name: null },
      { id: 8, name: '' },
    ]);
    expect(stored).toBe('cc @[7:Member 7] and @[8:Member 8]');
    expect(decodeMentions(stored).mentions).toEqual([
      { id: 7, name: 'Member 7' },
      { id: 8, name: 'Member 8' },
    ]);
  });

  it('a "]" in a name is written unchanged and ends the name when read back', () => {
    expect(mentionToken(5, 'Eve [admin]')).toBe('@[5:Eve [admin]]');
    const stored = encodeMentions('hi @Eve [admin]', [{ id: 5, name: 'Eve [admin]' }]);
    expect(parseMentions(stored)).toEqual([
      { kind: 'text', text: 'hi ' },
      { kind: 'mention', userId: 5, name: 'Eve [admin' },
      { kind: 'text', text: ']' },
    ]);
  });

  it('decodeMentions lists a member once, by the first name met; nothing decodes to nothing', () => {
    expect(decodeMentions('@[3:Cy] and @[3:Cyrus]')).toEqual({ text: '@Cy and @Cyrus', mentions: [{ id: 3, name: 'Cy' }] });
    expect(decodeMentions(null)).toEqual({ text: '', mentions: [] });
  });

  it('a mention whose label is no longer in the text changes nothing', () => {
    expect(encodeMentions('hello @Bo', [{ id: 1, name: 'Ann' }])).toBe('hello @Bo');
    // Only where the name ends: a longer word typed by hand is not a mention.
    expect(encodeMentions('@Annabel and @Ann, @Ann_x @Anné @Ann', [{ id: 1, name: 'Ann' }])).toBe(
      '@Annabel and @[1:Ann], @Ann_x @Anné @[1:Ann]',
    );
    expect(encodeMentions('@Member 70 @Member 7.', [{ id: 7, name: null }])).toBe('@Member 70 @[7:Member 7].');
    expect(encodeMentions('@a.b* $& @a.b', [{ id: 3, name: 'a.b*' }])).toBe('@[3:a.b*] $& @a.b');
  });
});
