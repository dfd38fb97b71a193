// Page-numbered lists: the query's page and per_page, and the Paginated shape.
import { invalid, type FieldErrors } from './errors';

export const MAX_PER_PAGE = 100;

export interface PageRequest {
  page: number;
  perPage: number;
}

export function pageRequest(query: URLSearchParams, defaultPerPage = 15): PageRequest {
  const errors: FieldErrors = {};
  const page = wholeNumber(query.get('page'), 1);
  const perPage = wholeNumber(query.get('per_page'), defaultPerPage);
  if (page === null || page < 1) errors['page'] = ['The page must be a whole number of at least 1.'];
  if (perPage === null || perPage < 1 || perPage > MAX_PER_PAGE) {
    errors['per_page'] = [`The per page must be a whole number from 1 to ${MAX_PER_PAGE}.`];
  }
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return { page: page!, perPage: perPage! };
}

/** A query value as a whole number; absent or empty gives the fallback, anything else null. */
export function wholeNumber(text: string | null, fallback: number): number | null {
  if (text === null || text === '') return fallback;
  return /^[0-9]{1,9}$/.test(text) ? Number(text) : null;
}

export function paginate<T, R>(items: T[], request: PageRequest, render: (item: T) => R) {
  const total = items.length;
  const lastPage = Math.max(1, Math.ceil(total / request.perPage));
  const start = (request.page - 1) * request.perPage;
  return {
    data: items.slice(start, start + request.perPage).map(render),
    current_page: request.page,
    last_page: lastPage,
    per_page: request.perPage,
    total,
  };
}
