// The box above the composer that says what is being replied to or edited.
import type { ReactNode } from 'react';
import { ReplyIcon } from '../../foundation/ui/icons';
import { PencilIcon } from './conversation-icons';

export interface ComposerBannerProps {
  label: ReactNode;
  snippet: string;
  onCancel: () => void;
  cancelLabel: string;
  edit?: boolean;
}

export function ComposerBanner({ label, snippet, onCancel, cancelLabel, edit }: ComposerBannerProps) {
  return (
    <div className="cv-banner">
      {edit ? <PencilIcon className="cv-banner-icon" aria-hidden="true" /> : <ReplyIcon className="cv-banner-icon" aria-hidden="true" />}
      <div className="cv-banner-text">
        <div className="cv-banner-label">{label}</div>
        <div className="cv-banner-snippet">{snippet}</div>
      </div>
      <button type="button" className="cv-banner-cancel" aria-label={cancelLabel} title={`${cancelLabel} (Esc)`} onClick={onCancel}>
        ✕
      </button>
    </div>
  );
}
