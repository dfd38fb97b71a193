// The providers around the route table: the query cache, restored from storage
// before its queries run, and the router.
import { RouterProvider } from '@tanstack/react-router';
import { PersistQueryClientProvider } from '@tanstack/react-query-persist-client';
import { persistOptions } from '../foundation/persisted-cache';
import { queryClient } from '../foundation/query-client';
import { appRouter } from './routes';

// What was restored is shown at once and fetched again.
function refetchRestored() {
  return queryClient.invalidateQueries();
}

export function AppRoot() {
  return (
    <PersistQueryClientProvider client={queryClient} persistOptions={persistOptions} onSuccess={refetchRestored}>
      <RouterProvider router={appRouter} />
    </PersistQueryClientProvider>
  );
}
