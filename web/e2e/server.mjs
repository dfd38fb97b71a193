// A tiny static server on 127.0.0.1 for the browser tests. It serves a built
// folder the way the shell serves its embedded files (routes fall back to the
// page, the page carries the content security policy with the script hashes)
// and answers POSTs under /ipc/ as a stand-in for the shell's channel.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.ttf': 'application/font-sfnt',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

// The page's production policy; the script hashes are added to script-src.
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; " +
  "media-src 'self' blob: https:; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost https: wss:; " +
  "frame-src 'none'; object-src 'none'";

function filesUnder(root, dir = root) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(root, path) : [path];
  });
}

/**
 * The policy with the scripts' hashes; as in the program, a local deployment's
 * loopback origins are added to connect-src, img-src and media-src.
 */
export function policyFor(root, connect = []) {
  const hashes = filesUnder(root)
    .filter((path) => /\.m?js$/.test(path))
    .map((path) => `'sha256-${createHash('sha256').update(readFileSync(path)).digest('base64')}'`)
    .sort();
  let policy = POLICY.replace("script-src 'self'", ["script-src 'self'", ...hashes].join(' '));
  for (const directive of ['connect-src', 'img-src', 'media-src']) {
    policy = policy.replace(`${directive} 'self'`, [`${directive} 'self'`, ...connect].join(' '));
  }
  return policy;
}

/**
 * Starts the server on a free loopback port. `onIpc(command, body)` answers a
 * channel call with a JSON value (default null); `connect` lists loopback
 * origins the page may also reach (a local service).
 */
export function startServer({ root, onIpc = () => null, connect = [] }) {
  const policy = policyFor(root, connect);
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    if (request.method === 'POST' && url.pathname.startsWith('/ipc/')) {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        const command = decodeURIComponent(url.pathname.slice('/ipc/'.length));
        const body = Buffer.concat(chunks).toString('utf8');
        const answer = onIpc(command, body === '' ? null : JSON.parse(body));
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(answer ?? null));
      });
      return;
    }
    let path;
    try {
      path = normalize(join(root, decodeURIComponent(url.pathname)));
    } catch {
      path = null;
    }
    if (path === null || (!path.startsWith(root + sep) && path !== root)) {
      response.writeHead(404).end();
      return;
    }
    if (!statSync(path, { throwIfNoEntry: false })?.isFile()) path = join(root, 'index.html');
    const type = TYPES[extname(path)] ?? 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (type === 'text/html') headers['Content-Security-Policy'] = policy;
    response.writeHead(200, headers);
    response.end(readFileSync(path));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        origin: `http://127.0.0.1:${port}`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}
