// The time of a message, with its edited mark.
import { classNames } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';
import { metaTexts } from './meta-texts';

export interface MessageMetaProps {
  m: Message;
  className?: string;
}

export function MessageMeta({ m, className }: MessageMetaProps) {
  const texts = metaTexts(m);
  return (
    <span className={classNames('msg-meta', className)} title={texts.title}>
      {texts.editedTitle !== null && <span title={texts.editedTitle}>Edited · </span>}
      {texts.time}
    </span>
  );
}
