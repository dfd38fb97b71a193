// The full-window viewer of a message's or a post's pictures and videos.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { copyImage, MOD_KEY_LABEL, saveMedia } from '../media';
import { CopyIcon, iconProps, type IconProps } from './icons';
import './lightbox.css';

export interface LightboxItem {
  url: string;
  /** "video", or anything else for a picture. */
  kind: string;
}

export interface LightboxProps {
  items: LightboxItem[];
  index: number | null;
  onClose: () => void;
}

function DownloadIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M12 4v11M7 10.5l5 5 5-5M5 20h14" />
    </svg>
  );
}

const stop = (event: MouseEvent) => event.stopPropagation();

function textIsSelected(): boolean {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.toString() !== '';
}

function OpenLightbox({ items, position, setPosition, onClose }: {
  items: LightboxItem[];
  position: number;
  setPosition: (next: number) => void;
  onClose: () => void;
}) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const count = items.length;
  const shown = Math.min(position, count - 1);
  const item = items[shown]!;
  const isVideo = item.kind === 'video';

  // Read by the window's key listener, which is registered once.
  const latest = useRef({ item, shown, count, onClose, setPosition });
  useEffect(() => {
    latest.current = { item, shown, count, onClose, setPosition };
  });

  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    closeRef.current?.focus();
    return () => opener?.focus();
  }, []);

  useEffect(() => {
    const focusables = () =>
      [...(dialogRef.current?.querySelectorAll<HTMLElement>('button:not(:disabled), video') ?? [])];
    const onKey = (event: KeyboardEvent) => {
      const now = latest.current;
      const key = event.key.toLowerCase();
      const mod = event.ctrlKey || event.metaKey;
      if (event.key === 'Tab') {
        event.preventDefault();
        const list = focusables();
        if (list.length === 0) return;
        const at = list.indexOf(document.activeElement as HTMLElement);
        const next = at < 0 ? (event.shiftKey ? list.length - 1 : 0) : (at + (event.shiftKey ? -1 : 1) + list.length) % list.length;
        list[next]?.focus();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        now.onClose();
      } else if (mod && key === 's') {
        event.preventDefault();
        void saveMedia(now.item.url);
      } else if (mod && key === 'c') {
        // A selection is the member's to copy; a video has nothing to copy.
        if (now.item.kind === 'video' || textIsSelected()) return;
        event.preventDefault();
        void copyImage(now.item.url);
      } else if (event.key === 'ArrowRight') {
        if (now.shown < now.count - 1) now.setPosition(now.shown + 1);
      } else if (event.key === 'ArrowLeft') {
        if (now.shown > 0) now.setPosition(now.shown - 1);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return createPortal(
    <div
      ref={dialogRef}
      role="dialog"
      aria-modal="true"
      aria-label={count > 1 ? `Media ${shown + 1} of ${count}` : 'Media viewer'}
      className="ui-lightbox animate-pop"
      onClick={onClose}
    >
      <div className="ui-lightbox-actions">
        <button
          type="button"
          className="ui-lightbox-pill"
          title={`Save ${isVideo ? 'video' : 'image'} (${MOD_KEY_LABEL}S)`}
          onClick={(event) => {
            stop(event);
            void saveMedia(item.url);
          }}
        >
          <DownloadIcon className="ui-lightbox-icon" />
          Save
        </button>
        {!isVideo && (
          <button
            type="button"
            className="ui-lightbox-pill"
            title={`Copy image (${MOD_KEY_LABEL}C)`}
            onClick={(event) => {
              stop(event);
              void copyImage(item.url);
            }}
          >
            <CopyIcon className="ui-lightbox-icon" />
            Copy
          </button>
        )}
        <button
          ref={closeRef}
          type="button"
          className="ui-lightbox-round ui-lightbox-close"
          aria-label="Close"
          onClick={(event) => {
            stop(event);
            onClose();
          }}
        >
          ✕
        </button>
      </div>
      {count > 1 && (
        <>
          <button
            type="button"
            className="ui-lightbox-round ui-lightbox-step ui-lightbox-previous"
            aria-label="Previous"
            disabled={shown === 0}
            onClick={(event) => {
              stop(event);
              setPosition(shown - 1);
            }}
          >
            ‹
          </button>
          <button
            type="button"
            className="ui-lightbox-round ui-lightbox-step ui-lightbox-next"
            aria-label="Next"
            disabled={shown === count - 1}
            onClick={(event) => {
              stop(event);
              setPosition(shown + 1);
            }}
          >
            ›
          </button>
          <div className="ui-lightbox-counter" onClick={stop}>
            {shown + 1} / {count}
          </div>
        </>
      )}
      {isVideo ? (
        <video key={item.url} src={item.url} className="ui-lightbox-media" controls autoPlay onClick={stop} />
      ) : (
        <img key={item.url} src={item.url} alt="" draggable={false} className="ui-lightbox-media" onClick={stop} />
      )}
    </div>,
    document.body,
  );
}

export function Lightbox({ items, index, onClose }: LightboxProps) {
  const [position, setPosition] = useState(index ?? 0);
  const [lastIndex, setLastIndex] = useState(index);
  // A new index from the caller moves the viewer there; its own steps do not change the property.
  if (index !== lastIndex) {
    setLastIndex(index);
    if (index !== null) setPosition(index);
  }
  if (index === null || items.length === 0) return null;
  return <OpenLightbox items={items} position={position} setPosition={setPosition} onClose={onClose} />;
}
