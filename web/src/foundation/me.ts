// The signed-in member's record as every screen reads it, and its updates.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { fetchMe, meKey, updateProfile } from './account-api';
import { ApiError } from './api-error';
import type { Me, ProfileUpdate, User } from './schemas';
import { useSession } from './session';

const ME_STALE_TIME_MS = 60_000;
const ME_POLL_MS = 60_000;

/** Unlike the default, a 404 or 422 here may be a passing fault; only a refused member is final. */
function retryUnlessSignedOut(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiError && (error.status === 401 || error.status === 403)) return false;
  return failureCount < 2;
}

export function useMe() {
  const { token } = useSession();
  return useQuery({
    queryKey: meKey(),
    queryFn: fetchMe,
    enabled: Boolean(token),
    staleTime: ME_STALE_TIME_MS,
    refetchInterval: ME_POLL_MS,
    // The tray's count comes from here, and the window in the tray is a hidden
    // page: the poll goes on while nobody looks at it.
    refetchIntervalInBackground: true,
    retry: retryUnlessSignedOut,
  });
}

export function useUpdateProfile() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (update: ProfileUpdate) => updateProfile(update),
    onSuccess: (me: Me) => {
      client.setQueryData(meKey(), me);
    },
  });
}

/** A member without a name, accepted terms or a finished profile is sent to set these up first. */
export function needsOnboarding(user?: User | null): boolean {
  if (!user) return false;
  return !user.profile_complete || !user.accept_terms_and_privacy || !user.name;
}
