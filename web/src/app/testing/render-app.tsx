// The route table at an address, inside the providers the page gives it: the
// query cache and the outbox. Returns the router, loaded and rendered.
import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { render } from '@testing-library/react';
import { OutboxProvider, type Outbox } from '../../chat/outbox';
import { queryClient } from '../../foundation/query-client';
import { createAppRouter } from '../routes';

export async function renderAppAt(path: string, outbox: Outbox) {
  const router = createAppRouter(createMemoryHistory({ initialEntries: [path] }));
  await router.load();
  render(
    <QueryClientProvider client={queryClient}>
      <OutboxProvider outbox={outbox}>
        <RouterProvider router={router} />
      </OutboxProvider>
    </QueryClientProvider>,
  );
  return router;
}
