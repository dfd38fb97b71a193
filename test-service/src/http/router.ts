// A small path router: each route is a method and a pattern of segments, where
// ":name" captures one segment. Handlers return a Reply; thrown HttpErrors
// become enveloped failures.
import type { IncomingMessage, ServerResponse } from 'node:http';
import { HttpError, notFound } from './errors';

export type Method = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';

export interface Reply {
  status: number;
  json?: unknown;
  bytes?: Buffer;
  headers?: Record<string, string>;
}

export interface RouteContext<U> {
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  path: string;
  query: URLSearchParams;
  params: Record<string, string>;
  /** The signed-in member; set on every route that requires authentication. */
  user: U;
  /** Parsed JSON body; undefined when there was none. */
  body: unknown;
}

export type Handler<U> = (ctx: RouteContext<U>) => Reply | Promise<Reply>;

interface Route<U> {
  method: Method;
  segments: string[];
  auth: boolean;
  handler: Handler<U>;
}

export interface Match<U> {
  route: Route<U>;
  params: Record<string, string>;
}

export class Router<U> {
  private readonly routes: Route<U>[] = [];

  /** A route that needs the bearer token. */
  on(method: Method, pattern: string, handler: Handler<U>): void {
    this.routes.push({ method, segments: split(pattern), auth: true, handler });
  }

  /** A route that is answered without a token (only the two sign-in calls). */
  public(method: Method, pattern: string, handler: Handler<U>): void {
    this.routes.push({ method, segments: split(pattern), auth: false, handler });
  }

  /** The route for a method and path, or a 404/405 failure. */
  match(method: string, path: string): Match<U> {
    const parts = split(path);
    let pathMatched = false;
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      pathMatched = true;
      if (route.method === method) return { route, params };
    }
    if (pathMatched) throw new HttpError(405, 'The method is not allowed for this address.');
    throw notFound('Page');
  }
}

function split(path: string): string[] {
  return path.split('/').filter((part) => part.length > 0);
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i]!;
    const got = parts[i]!;
    if (want.startsWith(':')) params[want.slice(1)] = got;
    else if (want !== got) return null;
  }
  return params;
}

export const ok = (data: unknown = null, message?: string): Reply => ({
  status: 200,
  json: message === undefined ? { success: true, data } : { success: true, message, data },
});

export const created = (data: unknown, message?: string): Reply => ({ ...ok(data, message), status: 201 });

/** A body sent as it is, without the envelope (the two raw lists). */
export const rawJson = (body: unknown, status = 200): Reply => ({ status, json: body });

/** A whole-number id from a path segment; anything else names nothing, so 404. */
export function idParam(params: Record<string, string>, name: string, what: string): number {
  const text = params[name] ?? '';
  if (!/^[0-9]{1,15}$/.test(text)) throw notFound(what);
  return Number(text);
}
