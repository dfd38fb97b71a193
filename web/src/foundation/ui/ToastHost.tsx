// Shows the toast list above the bottom edge of the window, newest last, and
// above any open modal dialog.
import { useSyncExternalStore, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { classNames } from '../format';
import { dismissToast, getToasts, subscribeToasts, type Toast } from '../toast';
import { openModals } from './open-modals';
import './toast.css';

function ToastItem({ item }: { item: Toast }) {
  const { action } = item;
  const runAction = (event: MouseEvent) => {
    // The toast itself must not see this click: it would dismiss a second time.
    event.stopPropagation();
    dismissToast(item.id);
    action?.onClick();
  };
  return (
    <div
      role={item.kind === 'error' ? 'alert' : 'status'}
      className={classNames('ui-toast', 'animate-pop', `ui-toast-${item.kind}`)}
      onClick={() => dismissToast(item.id)}
    >
      <span className="ui-toast-message">{item.message}</span>
      {action && (
        <button type="button" className="ui-toast-action" onClick={runAction}>
          {action.label}
        </button>
      )}
    </div>
  );
}

// An engine without popovers draws the layer by its stacking order alone.
const POPOVERS = typeof HTMLElement !== 'undefined' && typeof HTMLElement.prototype.showPopover === 'function';

/**
 * Puts the layer into the page's top layer, above what is already there; each
 * portal target gets a new layer element, so it goes on top at every move.
 */
function showOnTop(layer: HTMLDivElement | null): void {
  if (layer && POPOVERS && !layer.matches(':popover-open')) layer.showPopover();
}

export function ToastHost() {
  const toasts = useSyncExternalStore(subscribeToasts, getToasts, getToasts);
  const modals = useSyncExternalStore(openModals.subscribe, openModals.get, openModals.get);
  if (toasts.length === 0) return null;
  // A modal dialog makes everything outside it inert, whatever is drawn on top:
  // inside the top modal the toasts take their own clicks, and those clicks never
  // reach the dialog's handlers, which follow the component tree.
  const target = modals[modals.length - 1] ?? document.body;
  return createPortal(
    <div className="ui-toast-layer" popover={POPOVERS ? 'manual' : undefined} ref={showOnTop}>
      <div className="ui-toast-column">
        {toasts.map((item) => (
          <ToastItem key={item.id} item={item} />
        ))}
      </div>
    </div>,
    target,
  );
}
