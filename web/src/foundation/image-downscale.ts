// Pictures larger than the service keeps are scaled down before upload.
export const MAX_IMAGE_EDGE = 2868;
const JPEG_QUALITY = 0.9;

function encode(canvas: HTMLCanvasElement, type: string): Promise<Blob | null> {
  return new Promise((resolve) => {
    canvas.toBlob(resolve, type, type === 'image/jpeg' ? JPEG_QUALITY : undefined);
  });
}

/**
 * The picture scaled so its longer edge is MAX_IMAGE_EDGE, re-encoded as PNG
 * (for a PNG) or JPEG; anything that is no picture, a GIF (which may move),
 * small enough, or cannot be decoded, drawn or encoded is returned unchanged.
 */
export async function downscaleImage(file: Blob): Promise<Blob> {
  if (!file.type.startsWith('image/') || file.type === 'image/gif') return file;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return file;
  }
  try {
    const longer = Math.max(bitmap.width, bitmap.height);
    if (longer <= MAX_IMAGE_EDGE) return file;
    const scale = MAX_IMAGE_EDGE / longer;
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(bitmap.width * scale);
    canvas.height = Math.round(bitmap.height * scale);
    const context = canvas.getContext('2d');
    if (!context) return file;
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    bitmap.close();
    return (await encode(canvas, file.type === 'image/png' ? 'image/png' : 'image/jpeg')) ?? file;
  } catch {
    return file;
  } finally {
    bitmap.close();
  }
}
