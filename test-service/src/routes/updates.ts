// The update service: the manifest and the builds it names, read from a folder
// on every request so a test can write them after the service has started.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';
import type { Reply } from '../http/router';

export const MANIFEST_NAME = 'latest.json';
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,199}$/;

export async function handleUpdates(ctx: ServiceContext, method: string, name: string): Promise<Reply> {
  if (method !== 'GET' && method !== 'HEAD') throw new HttpError(405, 'Update files are read with GET.');
  if (!FILE_NAME.test(name)) throw new HttpError(404, 'File not found.');
  // No folder, or no manifest in it: the program is current.
  if (ctx.updatesDir === null) {
    if (name === MANIFEST_NAME) return { status: 204 };
    throw new HttpError(404, 'File not found.');
  }
  let bytes: Buffer;
  try {
    bytes = await readFile(join(ctx.updatesDir, name));
  } catch {
    if (name === MANIFEST_NAME) return { status: 204 };
    throw new HttpError(404, 'File not found.');
  }
  const type = name.endsWith('.json') ? 'application/json' : name.endsWith('.sig') ? 'text/plain; charset=utf-8' : 'application/octet-stream';
  return { status: 200, bytes, headers: { 'Content-Type': type, 'Cache-Control': 'no-store' } };
}
