// The providers around the route table: the query cache, restored from storage
// before its queries run, the page's outbox, and the router.
import { RouterProvider } from '@tanstack/react-router';
import { PersistQueryClientProvider } from '@tanstack/react-query-persist-client';
import { OutboxProvider, type Outbox } from '../chat/outbox';
import { persistOptions } from '../foundation/persisted-cache';
import { queryClient } from '../foundation/query-client';
import { appRouter } from './routes';

// What was restored is shown at once and fetched again.
function refetchRestored() {
  return queryClient.invalidateQueries();
}

export function AppRoot({ outbox }: { outbox: Outbox }) {
  return (
    <PersistQueryClientProvider client={queryClient} persistOptions={persistOptions} onSuccess={refetchRestored}>
      <OutboxProvider outbox={outbox}>
        <RouterProvider router={appRouter} />
      </OutboxProvider>
    </PersistQueryClientProvider>
  );
}
