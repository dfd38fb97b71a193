// The floating panel from which a member sets, changes or removes their one
// reaction on a message: a row of quick reactions, and the full grid behind "+".
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { classNames } from '../../foundation/format';
import { useLatest } from '../../foundation/use-latest';
import { EMOJI_CATEGORIES, QUICK_REACTIONS } from './emoji';
import { placeReactionPicker, type AnchorRect } from './placement';
import './reactions.css';

export interface ReactionPickerProps {
  /** Window coordinates of what the picker belongs to; null: closed. */
  anchor: AnchorRect | null;
  current: string | null;
  onPick: (emoji: string | null) => void;
  onClose: () => void;
  startFull?: boolean;
}

function EmojiButton({
  emoji,
  current,
  onChoose,
  size,
}: {
  emoji: string;
  current: string | null;
  onChoose: (emoji: string) => void;
  size: 'quick' | 'grid';
}) {
  const isCurrent = emoji === current;
  return (
    <button
      type="button"
      data-picker-button=""
      aria-label={`${isCurrent ? 'Remove' : 'React'} ${emoji}`}
      aria-pressed={isCurrent}
      className={classNames('reaction-emoji', `reaction-emoji-${size}`, isCurrent && 'reaction-emoji-current')}
      onClick={() => onChoose(emoji)}
    >
      <span aria-hidden="true">{emoji}</span>
    </button>
  );
}

function OpenPicker({ anchor, current, onPick, onClose, startFull = false }: ReactionPickerProps & { anchor: AnchorRect }) {
  const panelRef = useRef<HTMLDivElement>(null);
  const returnFocus = useRef<Element | null>(null);
  const [full, setFull] = useState(startFull);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const onCloseRef = useLatest(onClose);

  // Measured before paint; the first rendering is invisible at the anchor's corner.
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const size = panel.getBoundingClientRect();
    setPlace(placeReactionPicker(anchor, size, { width: window.innerWidth, height: window.innerHeight }));
  }, [anchor, full]);

  // Once placed: the first, hidden rendering cannot take the focus.
  const placed = place !== null;
  useLayoutEffect(() => {
    if (returnFocus.current === null) returnFocus.current = document.activeElement;
    if (placed) panelRef.current?.querySelector<HTMLElement>('[data-picker-button]')?.focus();
  }, [full, placed]);

  useEffect(() => {
    const close = () => onCloseRef.current();
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onCloseRef.current();
      if (returnFocus.current instanceof HTMLElement) returnFocus.current.focus();
    };
    const onOutside = (event: MouseEvent) => {
      if (event.target instanceof Node && panelRef.current?.contains(event.target)) return;
      close();
    };
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onOutside, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onOutside, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
    };
  }, [onCloseRef]);

  const choose = (emoji: string) => {
    onPick(emoji === current ? null : emoji);
    onClose();
  };

  const onArrows = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
    const buttons = [...(panelRef.current?.querySelectorAll<HTMLElement>('[data-picker-button]') ?? [])];
    const at = buttons.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    event.preventDefault();
    const step = event.key === 'ArrowRight' ? 1 : -1;
    buttons[(at + step + buttons.length) % buttons.length]?.focus();
  };

  return createPortal(
    <div
      ref={panelRef}
      role="dialog"
      aria-label="React to message"
      className={classNames('reaction-picker', 'animate-pop', full ? 'reaction-picker-full' : 'reaction-picker-quick')}
      style={place ? { top: place.top, left: place.left } : { top: anchor.top, left: anchor.left, visibility: 'hidden' }}
      onKeyDown={onArrows}
    >
      {full ? (
        <div className="reaction-grid-scroll">
          {EMOJI_CATEGORIES.map((category) => (
            <section key={category.name} aria-label={category.name}>
              <h3 className="reaction-grid-heading">{category.name}</h3>
              <div className="reaction-grid">
                {category.emoji.map((emoji) => (
                  <EmojiButton key={emoji} emoji={emoji} current={current} onChoose={choose} size="grid" />
                ))}
              </div>
            </section>
          ))}
        </div>
      ) : (
        <div className="reaction-quick-row">
          {QUICK_REACTIONS.map((emoji) => (
            <EmojiButton key={emoji} emoji={emoji} current={current} onChoose={choose} size="quick" />
          ))}
          <button
            type="button"
            data-picker-button=""
            aria-label="More reactions"
            title="More reactions"
            className="reaction-more"
            onClick={() => setFull(true)}
          >
            <span aria-hidden="true">+</span>
          </button>
        </div>
      )}
    </div>,
    document.body,
  );
}

export function ReactionPicker(props: ReactionPickerProps) {
  if (!props.anchor) return null;
  return <OpenPicker {...props} anchor={props.anchor} />;
}
