// The page's one server-state cache and the defaults every query inherits.
import { QueryClient } from '@tanstack/react-query';
import { ApiError } from './api-error';

export const DEFAULT_STALE_TIME_MS = 30_000;
export const DEFAULT_GC_TIME_MS = 86_400_000;
const MAX_RETRIES = 2;

/**
 * A refused request (4xx) will be refused again, so it is not repeated; a
 * network failure, a server error or an answer that failed its record may
 * pass on a second try.
 */
export function retryUnlessRefused(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiError && error.status >= 400 && error.status <= 499) return false;
  return failureCount < MAX_RETRIES;
}

export const queryClient = new QueryClient({
  defaultOptions: {
    queries: {
      staleTime: DEFAULT_STALE_TIME_MS,
      gcTime: DEFAULT_GC_TIME_MS,
      refetchOnWindowFocus: true,
      retry: retryUnlessRefused,
    },
  },
});
