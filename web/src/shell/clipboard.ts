// Pictures on the desktop clipboard. The shell makes a picture from PNG bytes or from
// RGBA pixels with their size (checking the size before decoding), then copies it.
import { invoke } from './core';

export interface RgbaImage {
  rgba: Uint8Array;
  width: number;
  height: number;
}

async function makeImage(image: Uint8Array | RgbaImage): Promise<number> {
  if (image instanceof Uint8Array) return await invoke<number>('plugin:image|from_bytes', image);
  return await invoke<number>('plugin:image|new', image.rgba, { args: { width: image.width, height: image.height } });
}

/** Copies a picture: PNG bytes, or RGBA pixels with their size. */
export async function writeImage(image: Uint8Array | RgbaImage): Promise<void> {
  const rid = await makeImage(image);
  try {
    await invoke('plugin:clipboard-manager|write_image', { image: rid });
  } finally {
    // The clipboard keeps its own copy; the shell's picture is no longer needed.
    invoke('plugin:resources|close', { rid }).catch(() => {});
  }
}
