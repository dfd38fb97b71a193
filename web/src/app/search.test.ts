import { describe, expect, it } from 'vitest';
import {
  nonEmptyText,
  nonZeroNumber,
  nonZeroNumberFromTextOrNumber,
  numberParam,
  parseSearch,
  safeRedirect,
  stringifySearch,
  textParam,
} from './search';

/** The value of `key` as the router's parser hands it to a validator. */
function parsed(query: string, key = 'v'): unknown {
  return (parseSearch(query) as Record<string, unknown>)[key];
}

describe('search parameters', () => {
  it('reach validators as JSON values where they read as JSON, else as text, and write back the same', () => {
    const query = '?a=3&b=abc&c=true&d=%5B1%2C2%5D&e=%22x%22&f=1e5&g=12345678901234567890&h=0123&i=x&i=y';
    const search = parseSearch(query);
    expect(search).toEqual({
      a: 3,
      b: 'abc',
      c: true,
      d: [1, 2],
      e: 'x',
      f: '1e5',
      g: '12345678901234567890',
      h: '0123',
      i: ['x', 'y'],
    });
    expect(parseSearch(stringifySearch(search))).toEqual(search);
    expect(parseSearch(stringifySearch({ code: '123456', n: 7 }))).toEqual({ code: '123456', n: 7 });
  });
});

describe('search validators', () => {
  it('safeRedirect keeps paths of the program and nothing else', () => {
    const kept = ['/chat/5', '/chat/5?message=7#m', '/', '/%2F%2Fevil.test', '/post/3?comment=https://x.test'];
    const refused: unknown[] = [
      '//evil.test',
      '//evil.test/chat',
      '/\\evil.test',
      '/\t/evil.test',
      '/\n/evil.test',
      'https://evil.test/',
      'javascript:alert(1)',
      'chat/5',
      ' /chat',
      '',
      5,
      ['/chat'],
      null,
      undefined,
    ];
    expect(kept.map(safeRedirect)).toEqual(kept);
    expect(refused.map(safeRedirect)).toEqual(refused.map(() => undefined));
  });

  it('text takes a number back as the text it was written as', () => {
    expect(
      ['?v=abc', '?v=123456', '?v=0123', '?v=12345678901234567890', '?v=1e5', '?v=true', '?v=', '?v=a&v=b', ''].map((q) =>
        textParam(parsed(q)),
      ),
    ).toEqual(['abc', '123456', '0123', '12345678901234567890', '1e5', undefined, '', undefined, undefined]);
    expect(['?v=', '?v=7', '?v=x'].map((q) => nonEmptyText(parsed(q)))).toEqual([undefined, '7', 'x']);
  });

  it('numbers: absent, NaN for text, and the non-zero forms', () => {
    const queries = ['', '?v=null', '?v=3', '?v=0', '?v=abc', '?v=%223%22', '?v=true', '?v=4&v=5'];
    const values = queries.map((q) => parsed(q));
    expect(values.map(numberParam)).toEqual([undefined, undefined, 3, 0, NaN, 3, 1, NaN]);
    expect(values.map(nonZeroNumber)).toEqual([undefined, undefined, 3, undefined, undefined, 3, 1, undefined]);
    expect(values.map(nonZeroNumberFromTextOrNumber)).toEqual([
      undefined,
      undefined,
      3,
      undefined,
      undefined,
      3,
      undefined,
      undefined,
    ]);
  });
});
