// A message's text, cut at twenty lines until "Read more" opens it for good.
import { useLayoutEffect, useRef, useState } from 'react';
import { LinkifiedText } from '../../foundation/LinkifiedText';
import { classNames } from '../../foundation/format';
import { openExternal } from '../../foundation/platform';
import type { Message } from '../../foundation/schemas';
import { watchSize } from './clamp-observer';
import { MessageMeta } from './MessageMeta';
import { metaTexts } from './meta-texts';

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
  const shownClamped = useRef(false);

  // Measured by the shared observer after the box's first layout, on every
  // change of its size, and again when the text changes (watching anew).
  const content = m.content;
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box || expanded) return;
    return watchSize(box, () => {
      const cut = box.scrollHeight - box.clientHeight > CLAMP_SLACK_PX;
      if (cut === shownClamped.current) return false;
      shownClamped.current = cut;
      setClamped(cut);
      return true;
    });
  }, [expanded, content]);

  const cut = clamped && !expanded;
  return (
    <div className="msg-text">
      {/* Its ::after keeps room on the last line for the time drawn over it. */}
      <div
        ref={boxRef}
        className={classNames('msg-text-body', !expanded && 'msg-text-clamp', cut && 'msg-text-cut')}
        data-meta={metaTexts(m).text}
      >
        <LinkifiedText
          content={m.content}
          className="selectable"
          mentionClassName={mine ? 'msg-mention-mine' : undefined}
          onOpenLink={openLink}
        />
      </div>
      {cut ? (
        <div className="msg-read-more-row">
          <button type="button" className="msg-read-more" onClick={() => setExpanded(true)}>
            Read more
          </button>
          <MessageMeta m={m} className={metaTone} />
        </div>
      ) : (
        <MessageMeta m={m} className={classNames(metaTone, 'msg-meta-inside')} />
      )}
    </div>
  );
}
