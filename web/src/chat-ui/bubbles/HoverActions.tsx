// The three actions beside a bubble: built only once its row is hovered or
// focused, since most rows are never pointed at and the buttons with their
// icons would otherwise be half of every row.
import type { Message } from '../../foundation/schemas';
import { ReplyIcon } from '../../foundation/ui/icons';
import { DotsIcon, SmileIcon } from './bubble-icons';
import { HoverAction } from './HoverAction';

export interface HoverActionsProps {
  message: Message;
  onReactMenu: (button: HTMLButtonElement, message: Message) => void;
  onReply: (message: Message) => void;
  onMore: (button: HTMLButtonElement, message: Message) => void;
}

export function HoverActions({ message, onReactMenu, onReply, onMore }: HoverActionsProps) {
  return (
    <div className="msg-hover-actions">
      <HoverAction label="React" onClick={(button) => onReactMenu(button, message)}>
        <SmileIcon className="msg-hover-icon" />
      </HoverAction>
      <HoverAction label="Reply" onClick={() => onReply(message)}>
        <ReplyIcon className="msg-hover-icon" />
      </HoverAction>
      <HoverAction label="Message actions" onClick={(button) => onMore(button, message)}>
        <DotsIcon className="msg-hover-icon" />
      </HoverAction>
    </div>
  );
}
