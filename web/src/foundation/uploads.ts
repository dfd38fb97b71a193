// Files go to object storage through an address the service presigns; the
// stored path then travels in message, post and profile bodies.
import { api } from './api-client';
import { ApiError } from './api-error';
import { downscaleImage } from './image-downscale';
import { isDesktop, platformFetch } from './platform';
import { presignedUploadSchema } from './schemas';

export { downscaleImage, MAX_IMAGE_EDGE } from './image-downscale';

const UPLOAD_OFFLINE = 'Upload failed. Check your connection.';
const uploadRefused = (status: number) => new ApiError(`Upload failed (${status}).`, status);

/** The object name is built from this, so only a short run of letters and digits may go in. */
const SAFE_EXTENSION = /^[a-z0-9]{1,10}$/;

function safeExtension(text: string): string | null {
  const lower = text.trim().toLowerCase();
  return SAFE_EXTENSION.test(lower) ? lower : null;
}

function extensionOfType(type: string): string | null {
  if (type === 'image/png') return 'png';
  if (type === 'image/webp') return 'webp';
  if (type === 'image/jpeg') return 'jpg';
  // Recorders name their codecs after the type ("audio/mp4;codecs=mp4a.40.2").
  if (type.startsWith('audio/mp4') || type === 'audio/x-m4a') return 'm4a';
  if (type === 'video/quicktime') return 'mov';
  if (type.startsWith('video/')) return safeExtension(type.slice('video/'.length).split(';')[0]!);
  return null;
}

/** The extension for the stored name: the file name's own, else one for its type, else the fallback. */
export function fileExtension(file: Blob, fallback = 'jpg'): string {
  const name = typeof (file as File).name === 'string' ? (file as File).name : '';
  const dot = name.lastIndexOf('.');
  const own = dot === -1 ? null : safeExtension(name.slice(dot + 1));
  return own ?? extensionOfType(file.type) ?? fallback;
}

function abortError(): DOMException {
  return new DOMException('Aborted', 'AbortError');
}

/** A PUT through XMLHttpRequest, the browser's only way to follow an upload's progress. */
export function putWithProgress(
  url: string,
  body: Blob,
  headers: Record<string, string>,
  onProgress: (fraction: number) => void,
  signal?: AbortSignal,
): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(abortError());
      return;
    }
    const request = new XMLHttpRequest();
    const onAbort = () => request.abort();
    const settle = (outcome: () => void) => {
      signal?.removeEventListener('abort', onAbort);
      outcome();
    };
    request.open('PUT', url);
    for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
    request.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
    };
    request.onload = () =>
      settle(() => {
        if (request.status >= 200 && request.status <= 299) resolve();
        else reject(uploadRefused(request.status));
      });
    request.onerror = () => settle(() => reject(new ApiError(UPLOAD_OFFLINE, 0)));
    request.onabort = () => settle(() => reject(abortError()));
    signal?.addEventListener('abort', onAbort, { once: true });
    request.send(body);
  });
}

async function putWithFetch(url: string, body: Blob, headers: Record<string, string>, signal?: AbortSignal) {
  let response: Response;
  try {
    response = await platformFetch(url, { method: 'PUT', headers, body, signal });
  } catch (error) {
    if ((error as { name?: unknown } | null)?.name === 'AbortError') throw error;
    throw new ApiError(UPLOAD_OFFLINE, 0);
  }
  if (response.status < 200 || response.status > 299) throw uploadRefused(response.status);
}

export interface UploadOptions {
  /** Scale large pictures down first (default true). */
  resize?: boolean;
  signal?: AbortSignal;
  /** The uploaded fraction, 0 to 1; reported in the browser only. */
  onProgress?: (fraction: number) => void;
}

/** Uploads the file and resolves with its stored path. */
export async function uploadFile(file: Blob, options: UploadOptions = {}): Promise<string> {
  const { resize = true, signal, onProgress } = options;
  const body = resize ? await downscaleImage(file) : file;
  // The extension is the original file's: a re-encoded WebP keeps "webp" while its type says JPEG.
  const fileName = `${crypto.randomUUID()}.${fileExtension(file)}`;
  const presigned = await api.post(
    'api/generate-presigned-url',
    { file_name: fileName },
    { schema: presignedUploadSchema, signal },
  );
  const headers = { ...presigned.headers };
  const hasType = Object.keys(headers).some((name) => name.toLowerCase() === 'content-type');
  if (!hasType && body.type) headers['Content-Type'] = body.type;
  // The storage address gets neither the member's token nor the app's headers.
  if (!isDesktop && onProgress) await putWithProgress(presigned.presigned_url, body, headers, onProgress, signal);
  else await putWithFetch(presigned.presigned_url, body, headers, signal);
  return presigned.file_path;
}
