// While anything is still on its way, leaving the page asks first, so that a
// reload or close does not silently drop the queue.
import { outboxBusy } from './store';

let installed = false;

export function installUnloadGuard(target: Window = window): void {
  if (installed) return;
  installed = true;
  target.addEventListener('beforeunload', (event) => {
    if (!outboxBusy()) return;
    event.preventDefault();
    // Older engines ask only when a return value is set.
    event.returnValue = '';
  });
}
