// Help questions and the membership perks: read-only lists from the service.
import { z } from 'zod';
import { api } from './api-client';
import { faqSchema, perksSchema, type Faq, type Perks } from './schemas';

export function faqsKey() {
  return ['faqs'] as const;
}

export function perksKey() {
  return ['perks'] as const;
}
export const FAQS_STALE_TIME_MS = 600_000;
export const PERKS_STALE_TIME_MS = 3_600_000;

const faqsSchema = z.array(faqSchema);

export function fetchFaqs(): Promise<Faq[]> {
  return api.get('api/faqs', { schema: faqsSchema });
}

export function fetchPerks(): Promise<Perks> {
  return api.get('api/perks', { schema: perksSchema });
}
