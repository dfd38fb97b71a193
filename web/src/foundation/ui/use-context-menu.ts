import { useCallback, useState } from 'react';
import { anchorBelow, type MenuAnchor } from './menu-geometry';

export interface PointerLike {
  clientX: number;
  clientY: number;
  cancelable?: boolean;
  preventDefault(): void;
}

export function useContextMenu() {
  const [anchor, setAnchor] = useState<MenuAnchor | null>(null);
  /** Opens at the pointer, in place of the platform's own context menu. */
  const openAt = useCallback((event: PointerLike) => {
    if (event.cancelable !== false) event.preventDefault();
    setAnchor({ x: event.clientX, y: event.clientY });
  }, []);
  const openFromButton = useCallback((element: Element) => {
    setAnchor(anchorBelow(element.getBoundingClientRect()));
  }, []);
  const close = useCallback(() => setAnchor(null), []);
  return { anchor, openAt, openFromButton, close };
}
