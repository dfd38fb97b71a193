// A message of the member's that is still in the outbox: its content as sent,
// with the upload's progress and what can be done when it failed.
import { memo } from 'react';
import { formatDuration, messageSnippet } from '../../chat/message-text';
import type { OutboxItem } from '../../chat/outbox';
import { classNames } from '../../foundation/format';
import { WaveformSlider } from '../composer/WaveformSlider';
import { PlayPauseIcon } from '../composer/voice-icons';
import { UploadProgressRing } from './UploadProgressRing';
import './bubbles.css';

export interface OutboxBubbleProps {
  item: OutboxItem;
  /** The content or caption with its mentions shown as "@" and the name, or nothing. */
  text?: string | null;
  onRetry: () => void;
  onCancel: () => void;
}

function ringValue(item: OutboxItem): number | null | undefined {
  switch (item.status) {
    case 'uploading':
      return item.progress ?? null;
    case 'sending':
      return 1;
    case 'queued':
      return 0;
    default:
      return undefined;
  }
}

function StatusLine({ item, onRetry, onCancel }: Pick<OutboxBubbleProps, 'item' | 'onRetry' | 'onCancel'>) {
  switch (item.status) {
    case 'error':
      return (
        <div className="outbox-status outbox-status-error">
          <span>{item.error || 'Failed'}</span>
          <button type="button" className="outbox-status-button" onClick={onRetry}>
            Retry
          </button>
          <button type="button" className="outbox-status-button" onClick={onCancel}>
            Remove
          </button>
        </div>
      );
    case 'uploading': {
      const progress = item.progress;
      return (
        <div className="outbox-status">
          <span>{progress == null ? 'Uploading…' : `Uploading ${Math.round(progress * 100)}%`}</span>
          <button type="button" className="outbox-status-button" onClick={onCancel}>
            Cancel
          </button>
        </div>
      );
    }
    case 'sending':
      return <div className="outbox-status">Sending…</div>;
    default:
      return <div className="outbox-status">Queued</div>;
  }
}

function OutboxContent({ item, text }: Pick<OutboxBubbleProps, 'item' | 'text'>) {
  if (item.kind === 'text') return <div className="outbox-text selectable">{text}</div>;
  if (item.kind === 'audio') {
    return (
      <div className="outbox-voice">
        <span className="voice-play voice-play-mine outbox-voice-play" aria-hidden="true">
          <PlayPauseIcon playing={false} className="voice-play-glyph" />
        </span>
        <WaveformSlider values={item.waveform ?? []} progress={0} mine />
        <span className="outbox-voice-duration">{formatDuration(item.durationMs)}</span>
      </div>
    );
  }
  const ring = ringValue(item);
  return (
    <>
      <div className={classNames('outbox-media', `outbox-media-${item.kind}`)}>
        {item.kind === 'video' ? (
          <video className="outbox-media-picture" src={item.previewUrl} muted preload="metadata" />
        ) : (
          <img className="outbox-media-picture" src={item.previewUrl} alt="" draggable={false} />
        )}
        {ring !== undefined && (
          <span className="outbox-veil">
            <UploadProgressRing value={ring} />
          </span>
        )}
      </div>
      {text && <div className="outbox-text outbox-caption selectable">{text}</div>}
    </>
  );
}

function OutboxBubbleRow({ item, text, onRetry, onCancel }: OutboxBubbleProps) {
  return (
    <div className="msg-row msg-row-mine msg-row-first outbox-row">
      <div className="msg-column outbox-column">
        <div className={classNames('outbox-bubble', item.status === 'error' && 'outbox-bubble-error')}>
          {item.replyTo && (
            <div className="outbox-quote">
              <span className="outbox-quote-name">{item.replyTo.user?.name || 'Member'}</span>
              <span className="outbox-quote-snippet">{messageSnippet(item.replyTo)}</span>
            </div>
          )}
          <OutboxContent item={item} text={text} />
        </div>
        <StatusLine item={item} onRetry={onRetry} onCancel={onCancel} />
      </div>
    </div>
  );
}

export const OutboxBubble = memo(OutboxBubbleRow);
