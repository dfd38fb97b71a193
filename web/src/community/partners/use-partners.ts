// The whole directory, loaded one page after another up to the cap, and the
// service's search for when the directory could not be loaded whole.
import { useInfiniteQuery, type InfiniteData } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import type { Paginated, Partner } from '../../foundation/schemas';
import { nextPageOf } from '../post-queries';
import { sortPartners } from './directory';
import { fetchPartners, PARTNER_PAGE_CAP, partnersDirectoryKey, partnersSearchKey } from './partners-api';

export const DIRECTORY_STALE_MS = 300_000;
export const SEARCH_STALE_MS = 60_000;

type PartnerPages = InfiniteData<Paginated<Partner>, unknown>;

interface PagedQuery {
  data: PartnerPages | undefined;
  hasNextPage: boolean;
  isFetching: boolean;
  isFetchNextPageError: boolean;
  fetchNextPage: (options?: { cancelRefetch?: boolean }) => Promise<unknown>;
}

/** Keeps asking for the next page, one at a time, until the end, the cap or a failure. */
function useLoadAllPages(query: PagedQuery, enabled = true): { pages: number; capped: boolean } {
  const pages = query.data?.pages.length ?? 0;
  const { hasNextPage, isFetching, isFetchNextPageError, fetchNextPage } = query;
  useEffect(() => {
    if (enabled && hasNextPage && !isFetching && !isFetchNextPageError && pages < PARTNER_PAGE_CAP) {
      void fetchNextPage({ cancelRefetch: false });
    }
  }, [enabled, hasNextPage, isFetching, isFetchNextPageError, pages, fetchNextPage]);
  return { pages, capped: pages >= PARTNER_PAGE_CAP };
}

const allPartners = (data: PartnerPages | undefined) => data?.pages.flatMap((page) => page.data) ?? [];

export function usePartnerDirectory() {
  const query = useInfiniteQuery({
    queryKey: partnersDirectoryKey(),
    queryFn: ({ pageParam }) => fetchPartners(pageParam),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
    staleTime: DIRECTORY_STALE_MS,
  });
  const { capped } = useLoadAllPages(query);
  const partners = useMemo(() => sortPartners(allPartners(query.data)), [query.data]);
  return {
    partners,
    loadingAll: query.hasNextPage && !capped,
    truncated: capped && query.hasNextPage,
    isPending: query.isPending,
    isError: query.isError,
    error: query.error,
    pageError: query.isFetchNextPageError,
    retryPage: () => void query.fetchNextPage(),
    isRefetching: query.isRefetching,
    refetch: () => void query.refetch(),
  };
}

export function usePartnerSearch(query: string, enabled: boolean) {
  const trimmed = query.trim();
  const active = enabled && trimmed !== '';
  const search = useInfiniteQuery({
    queryKey: partnersSearchKey(trimmed),
    queryFn: ({ pageParam }) => fetchPartners(pageParam, trimmed),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
    staleTime: SEARCH_STALE_MS,
    enabled: active,
  });
  const { capped } = useLoadAllPages(search, active);
  return {
    data: search.data ? allPartners(search.data) : undefined,
    isFetching: search.isFetching,
    isError: search.isError,
    truncated: capped && search.hasNextPage,
    retry: () => void (search.data ? search.fetchNextPage() : search.refetch()),
  };
}
