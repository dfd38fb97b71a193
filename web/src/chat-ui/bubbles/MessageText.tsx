// A message's text, cut at twenty lines until "Read more" opens it for good.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { LinkifiedText } from '../../foundation/LinkifiedText';
import { classNames } from '../../foundation/format';
import { openExternal } from '../../foundation/platform';
import type { Message } from '../../foundation/schemas';
import { watchSize } from './clamp-observer';
import { MessageMeta } from './MessageMeta';

export const TEXT_CLAMP_LINES = 20;
/** The text counts as cut only when this much more of it is hidden (rounding of line boxes). */
const CLAMP_SLACK_PX = 2;

export interface MessageTextProps {
  m: Message;
  mine: boolean;
  metaTone: string;
}

function openLink(url: string) {
  void openExternal(url);
}

export function MessageText({ m, mine, metaTone }: MessageTextProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [expanded, setExpanded] = useState(false);
  const [clamped, setClamped] = useState(false);

  const measure = useCallback(() => {
    const box = boxRef.current;
    if (!box || expanded) return;
    setClamped(box.scrollHeight - box.clientHeight > CLAMP_SLACK_PX);
  }, [expanded]);

  // After every layout of the row, and whenever the box's size changes with the pane or window.
  useLayoutEffect(measure);
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box || expanded) return;
    return watchSize(box, measure);
  }, [expanded, measure]);

  const cut = clamped && !expanded;
  const meta = <MessageMeta m={m} className={metaTone} />;
  return (
    <div className="msg-text">
      <div ref={boxRef} className={classNames('msg-text-body', !expanded && 'msg-text-clamp')}>
        <LinkifiedText
          content={m.content}
          className="selectable"
          mentionClassName={mine ? 'msg-mention-mine' : undefined}
          onOpenLink={openLink}
        />
        {/* Keeps room on the last line for the time drawn over it. */}
        <span className="msg-meta-spacer" aria-hidden="true">
          {meta}
        </span>
      </div>
      {cut ? (
        <div className="msg-read-more-row">
          <button type="button" className="msg-read-more" onClick={() => setExpanded(true)}>
            Read more
          </button>
          {meta}
        </div>
      ) : (
        <span className="msg-meta-inside">{meta}</span>
      )}
    </div>
  );
}
