// The presigned upload target and the stored media it serves back.
import type { IncomingMessage } from 'node:http';
import { createHash } from 'node:crypto';
import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';
import type { Reply } from '../http/router';
import { describeLimit, uploadLimitFor } from '../storage';

function decodePath(encoded: string): string {
  try {
    return encoded.split('/').map(decodeURIComponent).join('/');
  } catch {
    throw new HttpError(404, 'File not found.');
  }
}

export async function handleUpload(ctx: ServiceContext, req: IncomingMessage, method: string, encoded: string, query: URLSearchParams): Promise<Reply> {
  if (method !== 'PUT') throw new HttpError(405, 'Upload with PUT.');
  const path = decodePath(encoded);
  const owner = ctx.storage.verify(path, query.get('expires'), query.get('signature'), ctx.now());
  if (owner === null) throw new HttpError(403, 'This upload address is not valid or has expired. Ask for a new one.');
  const limit = uploadLimitFor(path);
  const tooLarge = () =>
    new HttpError(413, `The file is too large: this kind of file may be at most ${describeLimit(limit)} (${limit} bytes).`);
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) throw tooLarge();
  const bytes = await receive(req, limit, ctx.faults.uploadBytesPerSecond).catch((error: unknown) => {
    throw error === TOO_LARGE ? tooLarge() : error;
  });
  const contentType = typeof req.headers['content-type'] === 'string' ? req.headers['content-type'] : 'application/octet-stream';
  ctx.storage.put(path, { bytes, contentType, ownerId: owner });
  return { status: 200, headers: { ETag: `"${createHash('md5').update(bytes).digest('hex')}"` } };
}

const TOO_LARGE = Symbol('too large');

/** Reads the body up to `limit` bytes, at most `rate` bytes a second when a slow upload is asked for. */
function receive(req: IncomingMessage, limit: number, rate: number | null): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    const started = Date.now();
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        req.removeAllListeners('data');
        req.resume();
        reject(TOO_LARGE);
        return;
      }
      chunks.push(chunk);
      if (rate !== null && rate > 0) {
        const due = started + (size / rate) * 1000;
        const wait = due - Date.now();
        if (wait > 0) {
          req.pause();
          setTimeout(() => req.resume(), wait);
        }
      }
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export function handleStorage(ctx: ServiceContext, req: IncomingMessage, method: string, encoded: string): Reply {
  if (method !== 'GET' && method !== 'HEAD') throw new HttpError(405, 'Stored files are read with GET.');
  const object = ctx.storage.get(decodePath(encoded));
  if (!object) throw new HttpError(404, 'File not found.');
  const size = object.bytes.length;
  const headers: Record<string, string> = {
    'Content-Type': object.contentType,
    'Accept-Ranges': 'bytes',
    'Cache-Control': 'private, max-age=3600',
  };
  // Media elements read audio and video in ranges.
  const range = req.headers.range;
  if (typeof range === 'string') {
    const match = /^bytes=([0-9]*)-([0-9]*)$/.exec(range.trim());
    let start = match?.[1] ? Number(match[1]) : NaN;
    let end = match?.[2] ? Number(match[2]) : NaN;
    if (match && Number.isNaN(start) && !Number.isNaN(end)) {
      start = Math.max(0, size - end);
      end = size - 1;
    } else if (match && Number.isNaN(end)) {
      end = size - 1;
    }
    if (!match || Number.isNaN(start) || start > end || start >= size) {
      return { status: 416, headers: { 'Content-Range': `bytes */${size}` } };
    }
    end = Math.min(end, size - 1);
    return {
      status: 206,
      bytes: object.bytes.subarray(start, end + 1),
      headers: { ...headers, 'Content-Range': `bytes ${start}-${end}/${size}` },
    };
  }
  return { status: 200, bytes: object.bytes, headers };
}
