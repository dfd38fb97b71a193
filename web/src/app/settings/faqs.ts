// The help answers as they are shown: in the service's order field, and with
// their HTML cleaned of anything that could run or reach outside the text.
import DOMPurify from 'dompurify';
import type { Faq } from '../../foundation/schemas';

/** Ascending by order, a missing order counting as 0; equal orders keep the service's order. */
export function sortFaqs(faqs: readonly Faq[]): Faq[] {
  return [...faqs].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
}

export function cleanAnswer(html: string): string {
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } });
}
