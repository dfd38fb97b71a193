// Renders a community component inside a router and a fresh query cache, the
// way the pages hold it, and reports where it navigated.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';

export interface RenderOptions {
  /** The address the component is shown at (default "/"). */
  at?: string;
  /** The route's path pattern, when the address has parameters ("/post/$postId"). */
  path?: string;
  client?: QueryClient;
}

export async function renderInApp(ui: ReactNode, { at = '/', path, client = new QueryClient({ defaultOptions: { queries: { retry: false } } }) }: RenderOptions = {}) {
  const rootRoute = createRootRoute();
  const home = createRoute({ getParentRoute: () => rootRoute, path: path ?? at.split('?')[0]!, component: () => ui });
  const pattern = path ?? at.split('?')[0]!;
  const post = createRoute({ getParentRoute: () => rootRoute, path: '/post/$postId', component: () => <p>post page</p> });
  const other = createRoute({ getParentRoute: () => rootRoute, path: '$', component: () => <p>elsewhere</p> });
  const router = createRouter({
    routeTree: rootRoute.addChildren(pattern === '/post/$postId' ? [home, other] : [home, post, other]),
    history: createMemoryHistory({ initialEntries: [at] }),
  });
  await router.load();
  const view = render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  await act(async () => {});
  return { ...view, router, client, path: () => router.state.location.pathname };
}
