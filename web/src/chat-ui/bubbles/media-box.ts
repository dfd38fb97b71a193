// The box of a picture or video inside a bubble, from its stored dimensions.

export const MEDIA_BOX_MAX_EDGE = 320;
export const MEDIA_BOX_MIN_WIDTH = 120;
export const MEDIA_BOX_MIN_HEIGHT = 80;

export function mediaBoxSize(
  width: number | null | undefined,
  height: number | null | undefined,
): { width: number; height: number } | null {
  if (!width || !height || width <= 0 || height <= 0 || !Number.isFinite(width) || !Number.isFinite(height)) return null;
  const scale = Math.min(1, MEDIA_BOX_MAX_EDGE / Math.max(width, height));
  return {
    width: Math.max(MEDIA_BOX_MIN_WIDTH, Math.round(width * scale)),
    height: Math.max(MEDIA_BOX_MIN_HEIGHT, Math.round(height * scale)),
  };
}
