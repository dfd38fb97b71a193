import { describe, expect, it } from 'vitest';
import {
  decodeMentions,
  encodeMentions,
  mentionsAfterEdit,
  mentionsInText,
  mentionToken,
  parseMentions,
  stripMentionMarkup,
  type MentionRef,
} from './mentions';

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
          { id: 1, name: 'Ann', at: [0, 17] },
          { id: 2, name: 'Anna', at: [10] },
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
      { id: 7, name: 'Member 7', at: [3] },
      { id: 8, name: 'Member 8', at: [17] },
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
    expect(decodeMentions('@[3:Cy] and @[3:Cyrus]')).toEqual({ text: '@Cy and @Cyrus', mentions: [{ id: 3, name: 'Cy', at: [0] }] });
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

describe('a picked mention stands where it was picked', () => {
  const ann = (...at: number[]): MentionRef => ({ id: 1, name: 'Ann', at });
  const tanaka: MentionRef = { id: 5, name: '田中', at: [0] };
  it.each<[string, string, MentionRef[], string]>([
    ['a digit after it', '@Ann2 hi', [ann(0)], '@[1:Ann]2 hi'],
    ['letters after it', '@田中さん こんにちは', [tanaka], '@[5:田中]さん こんにちは'],
    ['a longer name typed by hand elsewhere', '@Ann hi @Annabel', [ann(0)], '@[1:Ann] hi @Annabel'],
    ['a longer name typed by hand, picked nowhere', '@Annabel hi', [ann()], '@Annabel hi'],
    ['a draft from before the offsets', '@Ann, @Ann2', [{ id: 1, name: 'Ann' }], '@[1:Ann], @Ann2'],
    ['an offset that no longer holds the name', 'x @Ann2 @Ann', [ann(0)], 'x @Ann2 @[1:Ann]'],
    ['offsets that are not offsets', '@Ann2', [{ id: 1, name: 'Ann', at: [-1, 0.5, '0' as unknown as number] }], '@Ann2'],
    ['Anna picked at the place of Ann', '@Anna2', [ann(0), { id: 2, name: 'Anna', at: [0] }], '@[2:Anna]2'],
  ])('%s', (_name, text, mentions, stored) => {
    expect(encodeMentions(text, mentions)).toBe(stored);
  });

  it.each([
    '@[1:Ann]2 and @[4:Dee Hart]さん, @[1:Ann]',
    'hi @[5:田中]さん @[5:田中]',
    '@[1:Ann]abel by @[1:Ann]',
  ])('stored %j decodes and encodes back unchanged', (stored) => {
    const { text, mentions } = decodeMentions(stored);
    expect(encodeMentions(text, mentions)).toBe(stored);
  });

  it.each<[string, string, string, number[]]>([
    ['typing right after it', '@Ann ', '@Ann2 ', [0]],
    ['deleting the blank after it', '@Ann ', '@Ann', [0]],
    ['typing before it', '@Ann', 'Hi @Ann', [3]],
    ['deleting before it', 'Hi @Ann', '@Ann', [0]],
    ['typing inside it', '@Ann', '@Anxn', []],
    ['deleting its at sign', 'Hi @Ann', 'Hi Ann', []],
  ])('%s', (_name, before, after, at) => {
    const start = before.indexOf('@Ann');
    expect(mentionsAfterEdit(before, after, [ann(start)])[0]?.at).toEqual(at);
  });

  it('the mentions kept for the text are those that encode, with the offsets that still hold them', () => {
    expect(mentionsInText('@Ann2 @Annabel', [ann(0, 9)])).toEqual([ann(0)]);
    expect(mentionsInText('@Annabel', [ann()])).toEqual([]);
    expect(mentionsInText('hi @Ann', [{ id: 1, name: 'Ann' }])).toEqual([{ id: 1, name: 'Ann' }]);
  });
});
