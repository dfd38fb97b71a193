// The pieces both post dialogs share: the photo tiles, the footer with its
// hidden file picker, the topic menu and the footer's end with the buttons.
import { useRef, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/Button';
import { ImageIcon } from '../../foundation/ui/icons';
import type { Category } from '../../foundation/schemas';
import { isUploading, POST_PHOTO_LIMIT, type PhotoDraft } from './photo-drafts';

export interface PhotoTileProps {
  photo: PhotoDraft;
  disabled: boolean;
  removeLabel: string;
  onRetry: (photo: PhotoDraft) => void;
  onRemove: (url: string) => void;
}

export function PhotoTile({ photo, disabled, removeLabel, onRetry, onRemove }: PhotoTileProps) {
  return (
    <div className="post-photo-tile">
      <img src={photo.url} alt="" className={photo.path ? undefined : 'post-photo-pending'} />
      {isUploading(photo) && <span className="post-photo-state">Uploading…</span>}
      {photo.error && (
        <button type="button" className="post-photo-state post-photo-retry" title={photo.error} onClick={() => onRetry(photo)}>
          Failed · retry
        </button>
      )}
      <RemoveTileButton label={removeLabel} disabled={disabled} onClick={() => onRemove(photo.url)} />
    </div>
  );
}

export function RemoveTileButton({ label, disabled, onClick }: { label: string; disabled: boolean; onClick: () => void }) {
  return (
    <button type="button" className="post-photo-remove" aria-label={label} disabled={disabled} onClick={onClick}>
      ✕
    </button>
  );
}

export function PhotoGrid(props: Omit<PhotoTileProps, 'photo'> & { photos: readonly PhotoDraft[]; children?: ReactNode }) {
  const { photos, children, ...tile } = props;
  if (photos.length === 0 && !children) return null;
  return (
    <div className="post-photo-grid">
      {children}
      {photos.map((photo) => (
        <PhotoTile key={photo.url} photo={photo} {...tile} />
      ))}
    </div>
  );
}

export interface ComposerFooterProps {
  addLabel: string;
  count: number;
  addDisabled: boolean;
  onFiles: (files: File[]) => void;
  children: ReactNode;
}

export function ComposerFooter({ addLabel, count, addDisabled, onFiles, children }: ComposerFooterProps) {
  const picker = useRef<HTMLInputElement>(null);
  return (
    <div className="post-composer-footer">
      <Button variant="ghost" disabled={addDisabled} onClick={() => picker.current?.click()}>
        <ImageIcon aria-hidden="true" />
        {addLabel}
        <span className="post-photo-count">
          {count}/{POST_PHOTO_LIMIT}
        </span>
      </Button>
      <input
        ref={picker}
        type="file"
        accept="image/*"
        multiple
        hidden
        onChange={(event) => {
          const files = [...(event.target.files ?? [])];
          // Emptied after each choice, so picking the same file again still counts.
          event.target.value = '';
          onFiles(files);
        }}
      />
      {children}
    </div>
  );
}

export interface CategorySelectProps {
  categories: readonly Category[] | undefined;
  value: number | null;
  disabled: boolean;
  /**
   * Whether "No category" can be chosen. Where it cannot (a post's topic can be
   * changed but not taken away), it stands greyed only while no topic is set.
   */
  noneChoosable: boolean;
  onChange: (category: number | null) => void;
}

export function CategorySelect({ categories, value, disabled, noneChoosable, onChange }: CategorySelectProps) {
  return (
    <select
      className="ui-field-control post-category"
      aria-label="Category"
      value={value ?? ''}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value === '' ? null : Number(event.target.value))}
    >
      {(noneChoosable || value === null) && (
        <option value="" disabled={!noneChoosable}>
          No category
        </option>
      )}
      {(categories ?? []).map((item) => (
        <option key={item.id} value={item.id}>
          {item.name}
        </option>
      ))}
    </select>
  );
}

/** The footer's right end: the last failure, then the dialog's buttons. */
export function FooterEnd({ error, children }: { error: string | null; children: ReactNode }) {
  return (
    <span className="post-footer-end">
      {error && <span className="post-send-error">{error}</span>}
      {children}
    </span>
  );
}
