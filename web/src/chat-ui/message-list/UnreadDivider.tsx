// The line before the first unread message.
import { DIVIDER_ELEMENT_ID } from './use-message-window';

export function UnreadDivider() {
  return (
    <div id={DIVIDER_ELEMENT_ID} role="separator" aria-label="New messages" className="ml-divider">
      <span className="ml-divider-line" />
      <span className="ml-divider-text">New messages</span>
      <span className="ml-divider-line" />
    </div>
  );
}
