// A modal dialog on the platform's own dialog element: the rest of the page is
// inert while it is open, and Escape closes it through the element's close event.
import { useEffect, useId, useRef, type MouseEvent, type PointerEvent, type ReactNode } from 'react';
import { classNames } from '../format';
import { useLatest } from '../use-latest';
import { openModals } from './open-modals';
import './icon-button.css';
import './modal.css';

export type ModalWidth = 'max-w-sm' | 'max-w-md' | 'max-w-lg' | 'max-w-xl';

const WIDTH_PX: Readonly<Record<ModalWidth, number>> = {
  'max-w-sm': 384,
  'max-w-md': 448,
  'max-w-lg': 512,
  'max-w-xl': 576,
};

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  children?: ReactNode;
  className?: string;
  width?: ModalWidth;
  labelledBy?: string;
  ariaLabel?: string;
}

export function Modal({ open, onClose, title, children, className, width = 'max-w-lg', labelledBy, ariaLabel }: ModalProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const onCloseRef = useLatest(onClose);
  // Where the last press began and ended: on the backdrop, or not.
  const backdropPress = useRef({ down: false, up: false });

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (open && !dialog.open) {
      dialog.showModal();
      openModals.add(dialog);
      dialog.querySelector<HTMLElement>('[data-autofocus]')?.focus();
    } else if (!open && dialog.open) {
      openModals.remove(dialog);
      dialog.close();
    }
  }, [open]);

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const closed = () => {
      openModals.remove(dialog);
      onCloseRef.current();
    };
    dialog.addEventListener('close', closed);
    return () => {
      dialog.removeEventListener('close', closed);
      // Unmounted while open: the element leaves the page without a close event.
      openModals.remove(dialog);
    };
  }, [onCloseRef]);

  // The panel fills the element, so the element itself is the target only over the
  // backdrop. A press that begins in the panel and ends on the backdrop (selecting
  // text in a field past the panel's edge), or the other way round, sends its click
  // to the element the two share, the dialog: only a press and a release both on
  // the backdrop close it, and what was typed stays.
  const pressDown = (event: PointerEvent<HTMLDialogElement>) => {
    backdropPress.current = { down: event.target === event.currentTarget, up: false };
  };
  const pressUp = (event: PointerEvent<HTMLDialogElement>) => {
    backdropPress.current.up = event.target === event.currentTarget;
  };
  const backdropClick = (event: MouseEvent<HTMLDialogElement>) => {
    const { down, up } = backdropPress.current;
    backdropPress.current = { down: false, up: false };
    if (down && up && event.target === event.currentTarget) onClose();
  };

  const hasTitle = title !== undefined && title !== null && title !== false;
  return (
    <dialog
      ref={ref}
      className={classNames('ui-modal', 'animate-pop', className)}
      style={{ maxWidth: `min(${WIDTH_PX[width]}px, calc(100vw - 32px))` }}
      aria-labelledby={hasTitle ? titleId : labelledBy}
      aria-label={hasTitle || labelledBy ? undefined : ariaLabel}
      onPointerDown={pressDown}
      onPointerUp={pressUp}
      onClick={backdropClick}
    >
      {open && (
        <div className="ui-modal-panel">
          {hasTitle && (
            <div className="ui-modal-header">
              <h2 id={titleId} className="ui-modal-title">
                {title}
              </h2>
              <button type="button" className="ui-icon-button ui-modal-close" aria-label="Close" onClick={onClose}>
                ✕
              </button>
            </div>
          )}
          <div className="ui-modal-body">{children}</div>
        </div>
      )}
    </dialog>
  );
}
