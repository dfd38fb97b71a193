// Whether a picture's address failed to load, so that its place shows a calm
// placeholder in place of the engine's broken-image glyph (or, for a picture
// without a size of its own, a collapsed strip). A new address is tried afresh.
import { useState } from 'react';

export function useFailedPicture(src: string | null | undefined): { failed: boolean; onError: () => void } {
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  return { failed: !!src && failedSrc === src, onError: () => setFailedSrc(src ?? null) };
}
