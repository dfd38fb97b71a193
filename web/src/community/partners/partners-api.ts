// The partner companies of the community, page by page.
import { api } from '../../foundation/api-client';
import { paginatedSchema, partnerSchema, type Paginated, type Partner } from '../../foundation/schemas';

export const PARTNERS_PAGE_SIZE = 15;
/** The most pages loaded for the directory and for one search: 450 partners. */
export const PARTNER_PAGE_CAP = 30;

export function partnersDirectoryKey() {
  return ['partners', 'all'] as const;
}
export function partnersSearchKey(query: string) {
  return ['partners', 'search', query] as const;
}

const partnersPageSchema = paginatedSchema(partnerSchema);

export function fetchPartners(page: number, search = ''): Promise<Paginated<Partner>> {
  return api.get('api/partners', { query: { page, per_page: PARTNERS_PAGE_SIZE, search }, schema: partnersPageSchema });
}
