// Listening on loopback only, with port 0 meaning "any free port".
import type { Server } from 'node:http';
import { isIP } from 'node:net';

/** True for 127.0.0.0/8 and ::1, the only addresses this service may listen on. */
export function isLoopbackAddress(host: string): boolean {
  const bare = host.startsWith('[') && host.endsWith(']') ? host.slice(1, -1) : host;
  if (bare === '::1') return true;
  if (bare.startsWith('::ffff:')) return isLoopbackAddress(bare.slice('::ffff:'.length));
  return isIP(bare) === 4 && bare.startsWith('127.');
}

export function listen(server: Server, host: string, port: number): Promise<number> {
  if (!isLoopbackAddress(host)) return Promise.reject(new Error(`refusing to listen on ${host}: loopback addresses only`));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      const address = server.address();
      resolve(typeof address === 'object' && address ? address.port : port);
    });
  });
}

export function closeServer(server: Server): Promise<void> {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}
