// The object storage behind presigned addresses: a PUT to a signed address
// stores the bytes, and the stored object is served back under /storage/.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

export interface StoredObject {
  bytes: Buffer;
  contentType: string;
  /** Member who was handed the address; null for seeded files. */
  ownerId: number | null;
}

/** How long a presigned address stays usable. */
export const PRESIGN_TTL_SECONDS = 15 * 60;

const MIB = 1024 * 1024;
/** Largest upload by kind: videos may be 100 MiB (the client's own limit), everything else 20 MiB. */
export const VIDEO_UPLOAD_LIMIT = 100 * MIB;
export const OTHER_UPLOAD_LIMIT = 20 * MIB;
const VIDEO_EXTENSIONS = new Set(['mp4', 'mov', 'm4v', 'webm']);

export function uploadLimitFor(path: string): number {
  const ext = path.slice(path.lastIndexOf('.') + 1).toLowerCase();
  return VIDEO_EXTENSIONS.has(ext) ? VIDEO_UPLOAD_LIMIT : OTHER_UPLOAD_LIMIT;
}

export function describeLimit(bytes: number): string {
  return `${Math.round(bytes / MIB)} MiB`;
}

export class ObjectStorage {
  private readonly objects = new Map<string, StoredObject>();
  /** Paths handed out to members but not yet uploaded: path to owner. */
  private readonly pending = new Map<string, number>();
  private readonly key = randomBytes(32);

  put(path: string, object: StoredObject): void {
    this.objects.set(path, object);
    this.pending.delete(path);
  }

  get(path: string): StoredObject | undefined {
    return this.objects.get(path);
  }

  /** True when the object exists and was uploaded by this member. */
  ownedBy(path: string, userId: number): boolean {
    return this.objects.get(path)?.ownerId === userId;
  }

  /** Records that `path` was handed to a member and signs its upload address. */
  presign(path: string, ownerId: number, nowMs: number): { expires: number; signature: string } {
    this.pending.set(path, ownerId);
    const expires = Math.floor(nowMs / 1000) + PRESIGN_TTL_SECONDS;
    return { expires, signature: this.sign(path, expires) };
  }

  /** The owner of a signed upload address, or null when the signature or time is wrong. */
  verify(path: string, expires: string | null, signature: string | null, nowMs: number): number | null {
    if (!expires || !signature || !/^[0-9]{1,12}$/.test(expires)) return null;
    if (Number(expires) < Math.floor(nowMs / 1000)) return null;
    const want = Buffer.from(this.sign(path, Number(expires)), 'hex');
    const got = Buffer.from(signature, 'hex');
    if (got.length !== want.length || !timingSafeEqual(got, want)) return null;
    const owner = this.pending.get(path) ?? this.objects.get(path)?.ownerId;
    return owner ?? null;
  }

  private sign(path: string, expires: number): string {
    return createHmac('sha256', this.key).update(`${path}\n${expires}`).digest('hex');
  }
}
