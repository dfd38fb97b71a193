// One ResizeObserver for every message text and sender name on the page. It
// decides each text's clamp and each name's cut after layout and before paint,
// with every one that was mounted or resized in the same frame: the reads find
// layout done, and the changes render together in one commit instead of
// forcing a layout per row. Both must also follow the pane and the window when
// they are resized, not only when their row renders again.
import { flushSync } from 'react-dom';

/** Measures the element again; true when what it shows changed (for the listeners below). */
type Remeasure = () => boolean | void;

const watched = new Map<Element, Remeasure>();
const listeners = new Set<() => void>();
let observer: ResizeObserver | null = null;

function sharedObserver(): ResizeObserver | null {
  if (observer === null && typeof ResizeObserver !== 'undefined') {
    observer = new ResizeObserver((entries) => {
      let changed = false;
      flushSync(() => {
        for (const entry of entries) if (watched.get(entry.target)?.()) changed = true;
      });
      if (changed) for (const listener of listeners) listener();
    });
  }
  return observer;
}

/**
 * Calls `remeasure` once after the element's first layout and whenever its box
 * changes size; returns the way to stop.
 */
export function watchSize(element: Element, remeasure: Remeasure): () => void {
  const shared = sharedObserver();
  watched.set(element, remeasure);
  shared?.observe(element);
  return () => {
    watched.delete(element);
    shared?.unobserve(element);
  };
}

/** Calls `listener` after clamps changed, in the same frame, before it is painted. */
export function onClampsChanged(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
