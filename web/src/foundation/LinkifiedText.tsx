// A stored text as the member reads it: mentions emphasised, web addresses as
// links that the caller opens outside the app instead of navigating the page.
import { Fragment, type MouseEvent } from 'react';
import { classNames } from './format';
import { normalizeLink, splitLinks } from './links';
import { parseMentions } from './mentions';

export interface LinkifiedTextProps {
  content: string | null | undefined;
  className?: string;
  mentionClassName?: string;
  onOpenLink?: (url: string) => void;
}

function Linked({ text, onOpenLink }: { text: string; onOpenLink?: (url: string) => void }) {
  return splitLinks(text).map((piece, index) => {
    if (piece.kind === 'text') return <Fragment key={index}>{piece.text}</Fragment>;
    const url = normalizeLink(piece.text);
    const open = (event: MouseEvent<HTMLAnchorElement>) => {
      event.preventDefault();
      event.stopPropagation();
      onOpenLink?.(url);
    };
    return (
      <a key={index} className="text-link" href={url} onClick={open}>
        {piece.text}
      </a>
    );
  });
}

export function LinkifiedText({ content, className, mentionClassName, onOpenLink }: LinkifiedTextProps) {
  if (!content) return null;
  return (
    <span className={classNames('linkified-text', className)}>
      {parseMentions(content).map((segment, index) =>
        segment.kind === 'mention' ? (
          <span key={index} className={classNames('text-mention', mentionClassName)}>
            @{segment.name}
          </span>
        ) : (
          <Linked key={index} text={segment.text} onOpenLink={onOpenLink} />
        ),
      )}
    </span>
  );
}
