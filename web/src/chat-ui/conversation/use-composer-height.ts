// The composer area's height, written onto the view as --composer-h so that
// "Jump to latest" sits just above the composer whatever its size.
import { useLayoutEffect, type RefObject } from 'react';

export function useComposerHeight(rootRef: RefObject<HTMLElement | null>, areaRef: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const area = areaRef.current;
    const root = rootRef.current;
    if (!area || !root || typeof ResizeObserver === 'undefined') return;
    const write = () => root.style.setProperty('--composer-h', `${area.offsetHeight}px`);
    write();
    const observer = new ResizeObserver(write);
    observer.observe(area);
    return () => observer.disconnect();
  }, [rootRef, areaRef]);
}
