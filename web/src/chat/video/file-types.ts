// Which picked files count as pictures and which as videos the chat can send.

export const VIDEO_MIME_TYPES: readonly string[] = ['video/mp4', 'video/quicktime'];
export const VIDEO_EXTENSIONS: readonly string[] = ['mp4', 'mov', 'm4v'];
/** 100 MiB; members are told "100 MB". */
export const MAX_VIDEO_BYTES = 104_857_600;
/** The accept filter of the chat's file picker. */
export const CHAT_MEDIA_ACCEPT = 'image/*,video/mp4,video/quicktime,.mp4,.mov,.m4v';

type Picked = Pick<File, 'type' | 'name'>;

export function isImageFile(file: Pick<File, 'type'>): boolean {
  return file.type.startsWith('image/');
}

function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf('.');
  return dot === -1 ? null : name.slice(dot + 1).toLowerCase();
}

/** A file typed as something other than video is never one; an untyped file is judged by its name. */
export function isSupportedVideo(file: Picked): boolean {
  if (file.type !== '' && !file.type.startsWith('video/')) return false;
  if (VIDEO_MIME_TYPES.includes(file.type)) return true;
  const extension = extensionOf(file.name ?? '');
  return extension !== null && VIDEO_EXTENSIONS.includes(extension);
}
