// The size a picture will have once the upload has scaled it down, for the
// message that announces it.
import { MAX_IMAGE_EDGE } from '../../foundation/uploads';

export async function imageUploadSize(file: Blob): Promise<{ width: number; height: number } | null> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return null;
  }
  const { width, height } = bitmap;
  bitmap.close();
  const longer = Math.max(width, height);
  if (file.type === 'image/gif' || longer <= MAX_IMAGE_EDGE) return { width, height };
  const scale = MAX_IMAGE_EDGE / longer;
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}
