import { describe, expect, it } from 'vitest';
import type { Faq } from '../../foundation/schemas';
import { cleanAnswer, sortFaqs } from './faqs';
import { membershipSiteLabel, yearsText } from './membership';

describe('help answers', () => {
  it('are ordered by their order field, a missing one counting as 0, ties in the service order', () => {
    const faqs = [
      { id: 1, order: 2, question: 'b', answer: '' },
      { id: 2, question: 'absent', answer: '' },
      { id: 3, order: 1, question: 'a', answer: '' },
      { id: 4, order: 0, question: 'zero', answer: '' },
    ] as Faq[];
    expect(sortFaqs(faqs).map((faq) => faq.id)).toEqual([2, 4, 3, 1]);
  });

  it.each([
    ['<p>Hi</p><script>alert(1)</script>', '<p>Hi</p>'],
    ['<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['<a href="javascript:alert(1)">go</a>', '<a>go</a>'],
    ['<a href="https://example.com/help">help</a>', '<a href="https://example.com/help">help</a>'],
    ['<svg><circle r="1"></circle></svg><p>x</p>', '<p>x</p>'],
    ['<ul><li>one</li></ul>', '<ul><li>one</li></ul>'],
  ])('%s is shown as %s', (html, cleaned) => {
    expect(cleanAnswer(html)).toBe(cleaned);
  });
});

describe('membership', () => {
  it.each([
    [0, ''],
    [null, ''],
    [undefined, ''],
    [1, ' — 1 year and counting'],
    [7, ' — 7 years and counting'],
  ])('years %j read %j', (years, text) => {
    expect(yearsText(years)).toBe(text);
  });

  it('the site button shows the address without its scheme', () => {
    expect(membershipSiteLabel('https://orrinfold.example/emberline')).toBe('orrinfold.example/emberline ↗');
  });
});
