// One ResizeObserver for every message text on the page: a clamp must follow
// the pane and the window when they are resized, not only when its row
// renders again, and one observer for all rows costs far less than one each.

type Remeasure = () => void;

const watched = new Map<Element, Remeasure>();
let observer: ResizeObserver | null = null;

function sharedObserver(): ResizeObserver | null {
  if (observer === null && typeof ResizeObserver !== 'undefined') {
    observer = new ResizeObserver((entries) => {
      for (const entry of entries) watched.get(entry.target)?.();
    });
  }
  return observer;
}

/** Calls `remeasure` whenever the element's box changes size; returns the way to stop. */
export function watchSize(element: Element, remeasure: Remeasure): () => void {
  const shared = sharedObserver();
  watched.set(element, remeasure);
  shared?.observe(element);
  return () => {
    watched.delete(element);
    shared?.unobserve(element);
  };
}
