import { describe, expect, it } from 'vitest';
import { EMAIL_PATTERN, parseSignInInput } from './sign-in-input';

describe('parseSignInInput', () => {
  it.each([
    ['', null],
    ['   \n\t', null],
    ['  AB12CD34  ', { code: 'AB12CD34' }],
    ['AB12 CD34', { code: 'AB12 CD34' }],
    [
      'brindlemoor://magic-link/consume?code=AB12CD34&email=bea%40example.com',
      { code: 'AB12CD34', email: 'bea@example.com' },
    ],
    [' https://brindlemoor.app/magic-link/consume?code=a%2Bb%20c ', { code: 'a+b c' }],
    [
      'https://brindlemoor.app/magic-link/consume?utm_source=mail&code=XYZ&redirect=%2Fchat%2F4&email=ann%40example.com#top',
      { code: 'XYZ', email: 'ann@example.com' },
    ],
    ['https://brindlemoor.app/magic-link/consume?code=XYZ&email=', { code: 'XYZ' }],
    ['https://brindlemoor.app/magic-link/consume?email=ann%40example.com', {
      code: 'https://brindlemoor.app/magic-link/consume?email=ann%40example.com',
    }],
    ['https://brindlemoor.app/magic-link/consume?code=', { code: 'https://brindlemoor.app/magic-link/consume?code=' }],
  ])('%j gives %j', (text, expected) => {
    expect(parseSignInInput(text)).toEqual(expected);
  });
});

describe('EMAIL_PATTERN', () => {
  it.each([
    ['a@b.co', true],
    ['a@b.c.d', true],
    ['a@b.c.de', true],
    ['first.last+tag@work.example', true],
    ['a@b.c', false],
    [' a@b.co', false],
    ['a@b.co ', false],
    ['a b@c.co', false],
    ['a@@b.co', false],
    ['a@b@c.co', false],
    ['@b.co', false],
    ['a@.co', false],
    ['a@bco', false],
  ])('%j passes: %s', (email, passes) => {
    expect(EMAIL_PATTERN.test(email)).toBe(passes);
  });
});
