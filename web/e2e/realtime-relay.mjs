// Pages are built for the deployment's realtime port; a browser context's
// realtime connections are relayed frame by frame to a realtime server
// started on a free port (the local service's), so tests and benchmarks reach it.
import { createRequire } from 'node:module';
import { DEPLOYMENT } from './places.mjs';

const BUILT_REALTIME = `ws://${DEPLOYMENT.realtime.host}:${DEPLOYMENT.realtime.port}/`;
// The service's own WebSocket client library.
const WebSocket = createRequire(new URL('../../test-service/package.json', import.meta.url))('ws');

/** Relays the context's realtime connections to `realtimeRoot` ("ws://127.0.0.1:<port>/"); returns a stop function. */
export async function relayRealtime(context, realtimeRoot) {
  const sockets = new Set();
  await context.routeWebSocket(
    (url) => url.href.startsWith(BUILT_REALTIME),
    (page) => {
      const target = new URL(page.url());
      const upstream = new WebSocket(`${realtimeRoot}${target.pathname.slice(1)}${target.search}`);
      sockets.add(upstream);
      const early = [];
      upstream.on('open', () => early.splice(0).forEach((frame) => upstream.send(frame)));
      upstream.on('message', (data) => page.send(data.toString()));
      const gone = () => {
        sockets.delete(upstream);
        page.close().catch(() => {});
      };
      upstream.on('close', gone);
      upstream.on('error', gone);
      page.onMessage((frame) => (upstream.readyState === WebSocket.OPEN ? upstream.send(frame) : early.push(frame)));
      page.onClose(() => upstream.close());
    },
  );
  return () => {
    for (const socket of sockets) socket.terminate();
    sockets.clear();
  };
}
