// The sender's name over the first bubble of a run, which opens their profile
// card. Its ellipsis needs a clipping box, and the program's web view walks
// every such box in the scroller with each scrolled frame: the name is clipped
// only once the shared observer has found it wider than its room, which it
// does after layout and before that frame is painted.
import { useLayoutEffect, useRef, useState } from 'react';
import { classNames } from '../../foundation/format';
import { profileCardTrigger } from '../../foundation/profile-card';
import type { UserSummary } from '../../foundation/schemas';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';
import { watchSize } from './clamp-observer';

export function SenderName({ sender }: { sender: UserSummary }) {
  const nameRef = useRef<HTMLSpanElement>(null);
  const [cut, setCut] = useState(false);
  const name = sender.name;
  useLayoutEffect(() => {
    const element = nameRef.current;
    if (!element) return;
    // Clipped or not, the element reports the name's whole width: the answer
    // does not depend on itself.
    return watchSize(element, () => setCut(element.scrollWidth > element.clientWidth));
  }, [name]);
  // The name is the button's text, which names it.
  const trigger = { ...profileCardTrigger(sender), 'aria-label': undefined };
  return (
    <button className="msg-sender-name" {...trigger}>
      <NameWithBadge
        name={name}
        emberline={sender.has_emberline}
        nameRef={nameRef}
        nameClassName={classNames('msg-sender-name-text', cut && 'msg-sender-name-cut')}
      />
    </button>
  );
}
