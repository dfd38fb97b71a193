import { useId, type ReactNode } from 'react';
import { classNames } from '../format';
import { Modal } from './Modal';
import './modal.css';
import './confirm-dialog.css';

export interface ConfirmDialogProps {
  open: boolean;
  onClose: () => void;
  onConfirm: () => void;
  title: ReactNode;
  body?: ReactNode;
  confirmLabel?: string;
  destructive?: boolean;
  loading?: boolean;
}

export function ConfirmDialog({
  open,
  onClose,
  onConfirm,
  title,
  body,
  confirmLabel = 'Confirm',
  destructive,
  loading,
}: ConfirmDialogProps) {
  const titleId = useId();
  return (
    <Modal open={open} onClose={onClose} width="max-w-sm" labelledBy={titleId}>
      <div className="ui-confirm">
        <h2 id={titleId} className="ui-confirm-title">
          {title}
        </h2>
        {body && <p className="ui-confirm-body">{body}</p>}
        <div className="ui-confirm-actions">
          <button type="button" className="ui-confirm-cancel" onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className={classNames('ui-confirm-ok', destructive && 'ui-confirm-ok-destructive')}
            disabled={loading}
            onClick={onConfirm}
          >
            {loading ? 'Working…' : confirmLabel}
          </button>
        </div>
      </div>
    </Modal>
  );
}
