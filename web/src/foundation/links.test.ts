import { describe, expect, it } from 'vitest';
import { LINK_PATTERN, normalizeLink, splitLinks } from './links';

const links = (text: string) => splitLinks(text).flatMap((piece) => (piece.kind === 'link' ? [piece.text] : []));

describe('the addresses found in plain text', () => {
  it.each([
    ['see example.com/docs today', ['example.com/docs']],
    ['word.pair joined', ['word.pair']],
    ['write to anna@mail.example.org', ['mail.example.org']],
    ['host only: example.com.', ['example.com']],
    ['a path keeps it: example.com/a.', ['example.com/a.']],
    ['https://www.Example.co.uk/a/b?q=1&r=2#top then', ['https://www.Example.co.uk/a/b?q=1&r=2#top']],
    ['http://sub-1.test.io:8080 port', ['http://sub-1.test.io']],
    ['ends in a digit label example.c0m or one letter a.b', []],
    ['xhttps://example.com', ['https://example.com']],
    ['<b>example.com</b>', ['example.com']],
    ['version 1.2.3 and e.g. nothing', []],
    ['HTTPS://EXAMPLE.COM stays', ['EXAMPLE.COM']],
  ])('%j', (text, expected) => {
    expect(links(text)).toEqual(expected);
  });

  it('splitLinks keeps every character, in order', () => {
    const text = 'a example.com b foo.io/x?y c';
    expect(
      splitLinks(text)
        .map((piece) => piece.text)
        .join(''),
    ).toBe(text);
  });

  it('finds what the pattern without its start guard finds, on many small texts', () => {
    // The pattern exactly as written out, without the guard that keeps it linear.
    const plain = /(?:https?:\/\/)?(?:www\.)?(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}(?:\/[^?\s<]*)?(?:\?[^\s<]*)?/g;
    const alphabet = ['a', 'b', 'w', 'h', 't', 'p', 's', '1', '-', '.', '.', '/', '?', ':', ' ', '<', 'http://', 'www.'];
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed / 2 ** 31;
    };
    for (let round = 0; round < 5000; round++) {
      let text = '';
      const length = 1 + Math.floor(random() * 14);
      for (let i = 0; i < length; i++) text += alphabet[Math.floor(random() * alphabet.length)];
      const expected = [...text.matchAll(plain)].map((match) => [match.index, match[0]]);
      const found = [...text.matchAll(LINK_PATTERN)].map((match) => [match.index, match[0]]);
      expect(found, text).toEqual(expected);
    }
  });
});

describe('normalizeLink', () => {
  it.each([
    ['example.com', 'https://example.com'],
    ['http://example.com', 'http://example.com'],
    ['HTTPS://example.com', 'HTTPS://example.com'],
    ['www.example.com/a', 'https://www.example.com/a'],
  ])('%j gives %j', (text, expected) => {
    expect(normalizeLink(text)).toBe(expected);
  });
});
