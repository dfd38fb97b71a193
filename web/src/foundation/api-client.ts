// Every call to the product's service: the address is always under the
// configured root, so the member's bearer token is never sent anywhere else.
import type { z } from 'zod';
import { ApiError, type FieldErrors } from './api-error';
import { appConfig } from './config';
import { isRecord } from './is-record';
import { markSynced } from './last-sync';
import { appPlatform, platformFetch } from './platform';
import { sessionStore } from './session';

export type HttpMethod = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';
export type QueryValue = string | number | boolean | null | undefined;

export interface RequestOptions<S extends z.ZodType | undefined = undefined> {
  method?: HttpMethod;
  query?: Record<string, QueryValue>;
  body?: unknown;
  schema?: S;
  raw?: boolean;
  signal?: AbortSignal;
  auth?: boolean;
  headers?: Record<string, string>;
}

type Result<S> = S extends z.ZodType ? z.output<S> : unknown;

const NETWORK_ERROR = 'Network error. Check your connection.';
const SESSION_EXPIRED = 'Your session has expired. Please sign in again.';
const REQUEST_FAILED = 'Request failed';
const UNEXPECTED_RESPONSE = 'Unexpected response from server.';

const SCHEME = /^[a-z][a-z\d+.-]*:/i;

/** The address of a service path; refuses any path that would leave the service root. */
export function buildApiUrl(path: string, query?: Record<string, QueryValue>): string {
  const relative = path.startsWith('/') ? path.slice(1) : path;
  const base = new URL(appConfig.apiBase);
  if (SCHEME.test(relative) || /^[/\\]/.test(relative)) {
    throw new TypeError('API paths are relative to the service root');
  }
  const url = new URL(relative, base);
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) {
    throw new TypeError('API paths may not leave the service root');
  }
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value === null || value === undefined || value === '') continue;
    url.searchParams.set(name, value === true ? '1' : value === false ? '0' : String(value));
  }
  return url.href;
}

interface Envelope {
  success?: unknown;
  message?: unknown;
  errors?: unknown;
  data?: unknown;
}

function envelopeOf(body: unknown): Envelope {
  return isRecord(body) ? (body as Envelope) : {};
}

function parseBody(text: string): unknown {
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

export async function apiRequest<S extends z.ZodType | undefined = undefined>(
  path: string,
  options: RequestOptions<S> = {},
): Promise<Result<S>> {
  const { method = 'GET', raw = false, auth = true } = options;
  const headers = new Headers(options.headers);
  headers.set('Accept', 'application/json');
  headers.set('App-Platform', appPlatform);
  headers.set('App-Version', appConfig.appVersion);
  const hasBody = 'body' in options && options.body !== undefined;
  if (hasBody) headers.set('Content-Type', 'application/json');
  const token = sessionStore.token();
  if (auth && token) headers.set('Authorization', `Bearer ${token}`);

  const url = buildApiUrl(path, options.query);
  let response: Response;
  try {
    response = await platformFetch(url, {
      method,
      headers,
      body: hasBody ? JSON.stringify(options.body) : undefined,
      signal: options.signal,
    });
  } catch (error) {
    if (isAbort(error)) throw error;
    throw new ApiError(NETWORK_ERROR, 0);
  }

  let text: string;
  try {
    text = await response.text();
  } catch (error) {
    // The connection dropped with the answer under way: the service may have done what was asked.
    if (isAbort(error)) throw error;
    throw new ApiError(NETWORK_ERROR, 0);
  }
  const body = parseBody(text);
  const envelope = envelopeOf(body);

  if (response.status === 401 && auth) {
    // Only the session whose token this request carried has expired: an answer
    // that comes after another sign-in (another account, or the same member
    // again) leaves that one signed in.
    if (sessionStore.token() === token) sessionStore.clear();
    throw new ApiError(SESSION_EXPIRED, 401, body);
  }

  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || envelope.success === false) {
    const message =
      typeof envelope.message === 'string' && envelope.message !== ''
        ? envelope.message
        : ok
          ? REQUEST_FAILED
          : `${response.status} ${response.statusText}`;
    const errors =
      typeof envelope.errors === 'object' && envelope.errors !== null ? (envelope.errors as FieldErrors) : null;
    throw new ApiError(message, response.status, body, errors);
  }

  if (auth) markSynced();

  const candidate = raw ? body : envelope.data;
  if (!options.schema) return candidate as Result<S>;
  const parsed = options.schema.safeParse(candidate);
  if (!parsed.success) throw new ApiError(UNEXPECTED_RESPONSE, response.status, body);
  return parsed.data as Result<S>;
}

type Options<S extends z.ZodType | undefined> = Omit<RequestOptions<S>, 'method' | 'body'>;

export const api = {
  get<S extends z.ZodType | undefined = undefined>(path: string, options?: Options<S>) {
    return apiRequest<S>(path, { ...options, method: 'GET' });
  },
  post<S extends z.ZodType | undefined = undefined>(path: string, body?: unknown, options?: Options<S>) {
    return apiRequest<S>(path, { ...options, method: 'POST', body });
  },
  patch<S extends z.ZodType | undefined = undefined>(path: string, body?: unknown, options?: Options<S>) {
    return apiRequest<S>(path, { ...options, method: 'PATCH', body });
  },
  put<S extends z.ZodType | undefined = undefined>(path: string, body?: unknown, options?: Options<S>) {
    return apiRequest<S>(path, { ...options, method: 'PUT', body });
  },
  delete<S extends z.ZodType | undefined = undefined>(path: string, options?: Options<S>) {
    return apiRequest<S>(path, { ...options, method: 'DELETE' });
  },
};
