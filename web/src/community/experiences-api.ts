// The partner organisation's events, as the home page lists them.
import { useQuery } from '@tanstack/react-query';
import { api } from '../foundation/api-client';
import { experienceSchema, paginatedSchema, type Experience, type Paginated } from '../foundation/schemas';

export function experiencesKey() {
  return ['experiences'] as const;
}
export const EXPERIENCES_STALE_MS = 600_000;
export const EXPERIENCES_PAGE_SIZE = 12;

const experiencesPageSchema = paginatedSchema(experienceSchema);

export function fetchExperiences(page = 1, perPage = EXPERIENCES_PAGE_SIZE): Promise<Paginated<Experience>> {
  return api.get('api/experiences', { query: { page, per_page: perPage }, schema: experiencesPageSchema });
}

export function useExperiences() {
  return useQuery({ queryKey: experiencesKey(), queryFn: () => fetchExperiences(1, EXPERIENCES_PAGE_SIZE), staleTime: EXPERIENCES_STALE_MS });
}
