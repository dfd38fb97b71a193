// The web service on loopback: the REST API under /api/, the presigned upload
// target and stored media, the update files, and the loopback-only tools for
// tests (mailbox, fault injection). The realtime server runs beside it.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import { randomBytes } from 'node:crypto';
import { Auth } from './auth';
import { Faults } from './faults';
import { RealtimeServer } from './realtime/server';
import { Store } from './data/store';
import { ObjectStorage } from './storage';
import type { ServiceContext } from './context';
import { HttpError, unauthenticated } from './http/errors';
import { Router, type Reply } from './http/router';
import { BodyTooLarge, readBody } from './http/body';
import type { UserRow } from './data/types';
import { accountRoutes } from './routes/account';
import { chatRoutes } from './routes/chat';
import { communityRoutes } from './routes/community';
import { handleUpload, handleStorage } from './routes/files';
import { handleUpdates } from './routes/updates';
import { handleDev } from './routes/dev';
import { seed, SEEDS, type SeedName } from './data/seed';
import { closeServer, isLoopbackAddress, listen } from './net';
import { Lanes, type NetworkSettings } from './network';
import type { Socket } from 'node:net';

export interface ServiceOptions {
  host?: string;
  /** 0 picks a free port. */
  port?: number;
  realtimePort?: number;
  seed?: SeedName;
  realtimeKey?: string;
  realtimeAppId?: string;
  /** Secret of signed trigger requests; a random one when not given. */
  realtimeSecret?: string;
  activityTimeout?: number;
  pongTimeout?: number;
  updatesDir?: string | null;
  /** Delays of the network between the service and its clients; none when not given. */
  network?: NetworkSettings;
  now?: () => number;
}

export interface RunningService {
  ctx: ServiceContext;
  root: string;
  port: number;
  realtimePort: number;
  realtime: { host: string; port: number; key: string; appId: string; secret: string };
  close(): Promise<void>;
}

const MAX_JSON_BODY = 1024 * 1024;
const CORS_HEADERS = 'Authorization, Content-Type, Accept, App-Platform, App-Version, X-Socket-ID';

export async function startService(options: ServiceOptions = {}): Promise<RunningService> {
  const host = options.host ?? '127.0.0.1';
  const now = options.now ?? Date.now;
  const key = options.realtimeKey ?? 'brindlemoor-local';
  const appId = options.realtimeAppId ?? 'brindlemoor';
  const secret = options.realtimeSecret ?? randomBytes(24).toString('hex');
  const seedName = options.seed ?? 'default';
  if (!SEEDS.includes(seedName)) throw new Error(`unknown seed "${seedName}"; known seeds: ${SEEDS.join(', ')}`);

  const realtime = new RealtimeServer({
    host,
    port: options.realtimePort ?? 8788,
    appKey: key,
    appId,
    appSecret: secret,
    activityTimeout: options.activityTimeout ?? 30,
    pongTimeout: options.pongTimeout ?? 30,
    now,
    frameDelayMs: () => ctx.faults.network.delayMs(),
  });
  const ctx: ServiceContext = {
    store: new Store(),
    storage: new ObjectStorage(),
    auth: new Auth(now),
    realtime,
    faults: new Faults(options.network),
    now,
    root: '',
    updatesDir: options.updatesDir ?? null,
  };

  const router = new Router<UserRow>();
  accountRoutes(router, ctx);
  chatRoutes(router, ctx);
  communityRoutes(router, ctx);

  const lanes = new Lanes<Socket>();
  const http = createServer((req, res) => {
    handle(ctx, router, lanes, req, res).catch((error: unknown) => {
      process.stderr.write(`test-service: ${error instanceof Error ? (error.stack ?? error.message) : String(error)}\n`);
      if (!res.headersSent) send(res, { status: 500, json: { success: false, message: 'Server error.' } });
      else res.destroy();
    });
  });

  // An idle connection is closed by its client first (Node's fetch keeps one for the
  // server's time-out less a second). With Node's default of 5 s, a process held up for a
  // few seconds ran the closing timer before it read the request that had just come on that
  // connection, and the client saw the connection reset.
  http.keepAliveTimeout = 65_000;
  http.headersTimeout = 66_000;
  const realtimePort = await realtime.start();
  let port: number;
  try {
    port = await listen(http, host, options.port ?? 8787);
  } catch (error) {
    await realtime.close();
    throw error;
  }
  ctx.root = `http://${host.includes(':') ? `[${host}]` : host}:${port}/`;
  seed(ctx, seedName);

  return {
    ctx,
    root: ctx.root,
    port,
    realtimePort,
    realtime: { host, port: realtimePort, key, appId, secret },
    async close() {
      await Promise.all([closeServer(http), realtime.close()]);
    },
  };
}

async function handle(
  ctx: ServiceContext,
  router: Router<UserRow>,
  lanes: Lanes<Socket>,
  req: IncomingMessage,
  res: ServerResponse,
): Promise<void> {
  const reply = await answer(ctx, router, req, res);
  // The answer is composed now; on a network it reaches the client later, after
  // whatever changed meanwhile. The test tools answer at once.
  if (reply === null) return;
  const dev = (req.url ?? '').startsWith('/_dev/');
  const path = new URL(req.url ?? '/', 'http://service.invalid').pathname.slice(1);
  // Carried out, but the connection drops with the answer under way: its head
  // and part of its body arrive, so the client cannot take it for a request the
  // service never had (a browser resends one whose connection closed before any
  // byte of the answer, and the message would be stored twice).
  if (!dev && ctx.faults.takeDrop(req.method ?? 'GET', path)) {
    sendCut(res, reply);
    return;
  }
  const held = dev ? null : ctx.faults.holdAnswer(req.method ?? 'GET', path);
  if (held) await held;
  const delay = dev ? 0 : ctx.faults.network.delayMs();
  lanes.for(req.socket).send(delay, () => {
    if (!res.destroyed) send(res, reply);
  });
}

async function answer(ctx: ServiceContext, router: Router<UserRow>, req: IncomingMessage, res: ServerResponse): Promise<Reply | null> {
  try {
    return await route(ctx, router, req, res);
  } catch (error) {
    if (error instanceof HttpError) {
      req.resume();
      return {
        status: error.status,
        json: error.errors ? { success: false, message: error.message, errors: error.errors } : { success: false, message: error.message },
      };
    }
    if (error instanceof BodyTooLarge) return { status: 413, json: { success: false, message: error.message } };
    throw error;
  }
}

async function route(ctx: ServiceContext, router: Router<UserRow>, req: IncomingMessage, res: ServerResponse): Promise<Reply | null> {
  const url = new URL(`http://service.invalid${req.url ?? '/'}`);
  const path = url.pathname.replace(/^\/+/, '');
  const method = req.method ?? 'GET';

  if (path.startsWith('_dev/')) {
    if (!fromLoopback(req)) return { status: 403, json: { success: false, message: 'Loopback only.' } };
    return handleDev(ctx, req, path.slice('_dev/'.length), url.searchParams);
  }

  allowLoopbackOrigin(req, res);
  if (method === 'OPTIONS') {
    return {
      status: 204,
      headers: {
        'Access-Control-Allow-Methods': 'GET, POST, PATCH, PUT, DELETE',
        'Access-Control-Allow-Headers': CORS_HEADERS,
        'Access-Control-Max-Age': '600',
      },
    };
  }

  const delay = ctx.faults.latencyFor(path);
  if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
  await ctx.faults.holdFor(path);
  const injected = ctx.faults.takeStatus(method, path);
  if (injected !== null) {
    req.resume();
    return { status: injected, json: { success: false, message: `Injected failure (${injected}).` } };
  }

  if (path.startsWith('api/')) return handleApi(ctx, router, req, res, method, path, url.searchParams);
  if (path.startsWith('upload/')) return handleUpload(ctx, req, method, path.slice('upload/'.length), url.searchParams);
  if (path.startsWith('storage/')) return handleStorage(ctx, req, method, path.slice('storage/'.length));
  if (path.startsWith('desktop/')) return handleUpdates(ctx, method, path.slice('desktop/'.length));
  throw new HttpError(404, 'Page not found.');
}

async function handleApi(
  ctx: ServiceContext,
  router: Router<UserRow>,
  req: IncomingMessage,
  res: ServerResponse,
  method: string,
  path: string,
  query: URLSearchParams,
): Promise<Reply> {
  const { route, params } = router.match(method, path);
  let user: UserRow | undefined;
  if (route.auth) {
    const header = req.headers.authorization ?? '';
    const match = /^Bearer\s+(\S+)$/i.exec(header);
    const userId = match ? ctx.auth.userIdFor(match[1]!) : undefined;
    user = userId === undefined ? undefined : ctx.store.users.get(userId);
    if (!user) {
      req.resume();
      throw unauthenticated();
    }
  }
  let body: unknown;
  const raw = await readBody(req, MAX_JSON_BODY);
  if (raw.length > 0) {
    try {
      body = JSON.parse(raw.toString('utf8'));
    } catch {
      throw new HttpError(400, 'The request body is not valid JSON.');
    }
  }
  return route.handler({ req, res, method, path, query, params, user: user as UserRow, body });
}

function composed(reply: Reply): { headers: Record<string, string>; payload: Buffer | string } {
  const headers: Record<string, string> = { ...reply.headers };
  let payload: Buffer | string = '';
  if (reply.json !== undefined) {
    payload = JSON.stringify(reply.json);
    headers['Content-Type'] = 'application/json';
  } else if (reply.bytes) {
    payload = reply.bytes;
  }
  if (reply.status !== 204 && reply.status !== 304) headers['Content-Length'] ??= String(Buffer.byteLength(payload));
  return { headers, payload };
}

function send(res: ServerResponse, reply: Reply): void {
  const { headers, payload } = composed(reply);
  res.writeHead(reply.status, headers);
  res.end(res.req.method === 'HEAD' ? undefined : payload);
}

/** The answer's head and the first half of its body, then the connection closes. */
function sendCut(res: ServerResponse, reply: Reply): void {
  const { headers, payload } = composed(reply);
  const bytes = Buffer.from(payload);
  res.writeHead(reply.status, headers);
  res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => res.socket?.destroy());
}

/** Pages served from a loopback origin (the web UI's dev server and browser tests) may read answers. */
function allowLoopbackOrigin(req: IncomingMessage, res: ServerResponse): void {
  const origin = req.headers.origin;
  if (!origin) return;
  try {
    const { protocol, hostname } = new URL(origin);
    if ((protocol === 'http:' || protocol === 'https:') && (hostname === 'localhost' || isLoopbackAddress(hostname))) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Vary', 'Origin');
    }
  } catch {
    // Not an origin we answer to.
  }
}

/** The test tools answer only requests that come from and are addressed to this machine (no rebinding of a page's host). */
function fromLoopback(req: IncomingMessage): boolean {
  const remote = req.socket.remoteAddress ?? '';
  const host = (req.headers.host ?? '').replace(/:[0-9]+$/, '');
  return isLoopbackAddress(remote) && (host === 'localhost' || isLoopbackAddress(host));
}
