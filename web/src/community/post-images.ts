// A post's pictures as every view shows them.
import type { PostImage } from '../foundation/schemas';

/** Pictures in their order; a missing order counts as 0, equal orders keep theirs. */
export function sortedImages(images: readonly PostImage[]): PostImage[] {
  return [...images].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
}
