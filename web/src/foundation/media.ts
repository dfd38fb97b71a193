// Saving and copying the pictures, videos and voice notes that members see:
// through the shell's dialog, file and clipboard services on the desktop, with
// the browser's own means elsewhere. Failures end in a toast, never a rejection.
import { isDesktop, platformFetch } from './platform';
import { toast } from './toast';

export const MIME_EXTENSIONS: Readonly<Record<string, string>> = {
  'image/jpeg': 'jpg',
  'image/png': 'png',
  'image/gif': 'gif',
  'image/webp': 'webp',
  'image/heic': 'heic',
  'video/mp4': 'mp4',
  'video/quicktime': 'mov',
  'audio/mp4': 'm4a',
  'audio/x-m4a': 'm4a',
  'audio/aac': 'm4a',
};

export const MOD_KEY_LABEL: string =
  typeof navigator !== 'undefined' && /mac/i.test(navigator.platform ?? '') ? '⌘' : 'Ctrl+';

const REVOKE_AFTER_MS = 10_000;
const SAVE_FAILED = 'Could not save the image.';
const COPY_FAILED = 'Could not copy the image.';

async function fetchOnce(fetcher: (url: string) => Promise<Response>, url: string): Promise<Blob> {
  const response = await fetcher(url);
  if (response.status < 200 || response.status > 299) throw new Error(`HTTP ${response.status}`);
  return await response.blob();
}

/** The media's bytes with their type. */
export async function fetchBlob(url: string): Promise<Blob> {
  if (!isDesktop) return fetchOnce(platformFetch, url);
  try {
    return await fetchOnce(platformFetch, url);
  } catch {
    // The shell's client may refuse an address that the page itself may load.
    return fetchOnce((address) => globalThis.fetch(address), url);
  }
}

function lastSegment(url: string): string {
  try {
    const path = new URL(url, globalThis.location?.href).pathname;
    return decodeURIComponent(path.slice(path.lastIndexOf('/') + 1));
  } catch {
    return '';
  }
}

function todayUtc(): string {
  const now = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(now.getUTCFullYear()).padStart(4, '0')}-${pad(now.getUTCMonth() + 1)}-${pad(now.getUTCDate())}`;
}

/** The file name offered for saved media. */
export function downloadFileName(url: string, type: string): string {
  let name = lastSegment(url);
  const dot = name.lastIndexOf('.');
  const mediaType = type.split(';')[0]!.trim().toLowerCase();
  // A name ending in a bare dot has no extension to offer.
  const extension = MIME_EXTENSIONS[mediaType] ?? (dot >= 0 && dot < name.length - 1 ? name.slice(dot + 1) : 'jpg');
  if (name === '' || !/\.[a-z0-9]{2,5}$/i.test(name)) {
    name = `brindlemoor-${todayUtc()}.${extension}`;
  }
  return name.replace(/[\\/:*?"<>|]+/g, '-');
}

function filterName(type: string): string {
  if (type.startsWith('video/')) return 'Video';
  if (type.startsWith('audio/')) return 'Audio';
  return 'Image';
}

async function saveInShell(blob: Blob, name: string): Promise<void> {
  const [{ save }, { writeFile }] = await Promise.all([import('../shell/dialog'), import('../shell/fs')]);
  const extension = name.slice(name.lastIndexOf('.') + 1);
  const path = await save({ defaultPath: name, filters: [{ name: filterName(blob.type), extensions: [extension] }] });
  if (path === null) return; // the member cancelled
  await writeFile(path, new Uint8Array(await blob.arrayBuffer()));
  toast.success('Saved');
}

function downloadInBrowser(blob: Blob, name: string): void {
  const href = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = href;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  // The download may start after the click returns: the address stays a while.
  setTimeout(() => URL.revokeObjectURL(href), REVOKE_AFTER_MS);
}

export async function saveMedia(url: string): Promise<void> {
  try {
    const blob = await fetchBlob(url);
    const name = downloadFileName(url, blob.type);
    if (isDesktop) await saveInShell(blob, name);
    else downloadInBrowser(blob, name);
  } catch {
    toast.error(SAVE_FAILED);
  }
}

/** The picture as PNG: unchanged when it is one, else drawn on a canvas of its own size and encoded. */
export async function toPngBlob(blob: Blob): Promise<Blob> {
  if (blob.type === 'image/png') return blob;
  const bitmap = await createImageBitmap(blob);
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('encode failed');
    context.drawImage(bitmap, 0, 0);
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!png) throw new Error('encode failed');
    return png;
  } finally {
    bitmap.close();
  }
}

export async function copyImage(url: string): Promise<void> {
  try {
    if (isDesktop) {
      const png = await toPngBlob(await fetchBlob(url));
      const { writeImage } = await import('../shell/clipboard');
      await writeImage(new Uint8Array(await png.arrayBuffer()));
    } else {
      // Handed over before the download finishes, while the click still counts as the member's.
      const data = fetchBlob(url).then(toPngBlob);
      data.catch(() => {});
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': data })]);
    }
    toast.success('Image copied');
  } catch {
    toast.error(COPY_FAILED);
  }
}

export async function copyText(text: string, label: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    toast.success(`${label} copied`);
  } catch {
    toast.error(`Could not copy the ${label.toLowerCase()}.`);
  }
}
