// While anything is still on its way, leaving the page asks first, so that a
// reload or close does not silently drop the queue.

/** Guards leaving the page while `busy` says so; returns the function that stops guarding. */
export function installUnloadGuard(target: Pick<Window, 'addEventListener' | 'removeEventListener'>, busy: () => boolean): () => void {
  const guard = (event: BeforeUnloadEvent) => {
    if (!busy()) return;
    event.preventDefault();
    // Older engines ask only when a return value is set.
    event.returnValue = '';
  };
  target.addEventListener('beforeunload', guard);
  return () => target.removeEventListener('beforeunload', guard);
}
