// Shows the toast list above the bottom edge of the window, newest last.
import { useSyncExternalStore, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { classNames } from '../format';
import { dismissToast, getToasts, subscribeToasts, type Toast } from '../toast';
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

export function ToastHost() {
  const toasts = useSyncExternalStore(subscribeToasts, getToasts, getToasts);
  if (toasts.length === 0) return null;
  return createPortal(
    <div className="ui-toast-layer">
      <div className="ui-toast-column">
        {toasts.map((item) => (
          <ToastItem key={item.id} item={item} />
        ))}
      </div>
    </div>,
    document.body,
  );
}
