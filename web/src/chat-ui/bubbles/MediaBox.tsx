// The picture or video of a message, sized from its stored dimensions.
import type { ReactNode } from 'react';
import { formatDuration } from '../../chat/message-text';
import { classNames } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';
import { PlayGlyph } from './bubble-icons';
import { mediaBoxSize } from './media-box';

export interface MediaBoxProps {
  m: Message & { media_url: string };
  kind: 'image' | 'video';
  onOpen: (url: string, kind: 'image' | 'video') => void;
  /** The time, drawn over the media when there is no caption. */
  meta: ReactNode | null;
}

export function MediaBox({ m, kind, onOpen, meta }: MediaBoxProps) {
  const box = mediaBoxSize(m.width, m.height);
  const duration = kind === 'video' ? formatDuration(m.duration_ms) : '';
  const label = kind === 'image' ? 'Open image' : duration ? `Play video, ${duration}` : 'Play video';
  const picture =
    kind === 'video' && !m.thumbnail_url ? (
      <video className="msg-media-picture" src={m.media_url} muted preload="metadata" draggable={false} />
    ) : (
      <img
        className="msg-media-picture"
        src={kind === 'video' ? m.thumbnail_url! : m.media_url}
        alt=""
        loading="lazy"
        decoding="async"
        draggable={false}
      />
    );
  return (
    <div className="msg-media-frame">
      <button
        type="button"
        className={classNames('msg-media', box ? 'msg-media-sized' : `msg-media-free msg-media-free-${kind}`)}
        style={box ? { width: box.width, height: box.height } : undefined}
        aria-label={label}
        onClick={() => onOpen(m.media_url, kind)}
      >
        {picture}
        {kind === 'video' && (
          <>
            <span className="msg-media-play" aria-hidden="true">
              <PlayGlyph className="msg-media-play-glyph" />
            </span>
            {duration && (
              <span className="msg-media-duration" aria-hidden="true">
                {duration}
              </span>
            )}
          </>
        )}
      </button>
      {/* Beside the button, not in it: the button is named by what it does. */}
      {meta && <span className="msg-media-meta">{meta}</span>}
    </div>
  );
}
