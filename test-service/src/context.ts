// What every part of the running service shares.
import type { Auth } from './auth';
import type { Faults } from './faults';
import type { RealtimeServer } from './realtime/server';
import type { Store } from './data/store';
import type { ObjectStorage } from './storage';

export interface ServiceContext {
  store: Store;
  storage: ObjectStorage;
  auth: Auth;
  realtime: RealtimeServer;
  faults: Faults;
  now: () => number;
  /** The service root as members reach it, ending in "/" (known once the port is bound). */
  root: string;
  /** Folder holding the update manifest and builds, or null when no update is offered. */
  updatesDir: string | null;
}

export function isoNow(ctx: ServiceContext): string {
  return new Date(ctx.now()).toISOString();
}

/** The address under which a stored object is served. */
export function mediaUrl(ctx: ServiceContext, path: string | null): string | null {
  if (path === null) return null;
  if (/^https?:\/\//.test(path)) return path;
  return `${ctx.root}storage/${path.split('/').map(encodeURIComponent).join('/')}`;
}
