// One group in the list: name, state icons, age, preview or outbox status, unread badge.
import { Link } from '@tanstack/react-router';
import type { KeyboardEvent, MouseEvent } from 'react';
import { classNames, formatRelativeTime } from '../../foundation/format';
import type { ChatGroup } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { CountBadge } from '../../foundation/ui/CountBadge';
import { AtIcon, BellOffIcon } from '../../foundation/ui/icons';
import { MoreButton } from '../../foundation/ui/MoreButton';
import { GroupPreview } from './GroupPreview';
import { GROUP_ROW_ATTRIBUTE } from './use-group-keys';

export interface GroupRowProps {
  group: ChatGroup;
  active: boolean;
  mutedHere: boolean;
  outbox: 'error' | 'sending' | null;
  myId: number | null;
  onMenuAt: (group: ChatGroup, point: { clientX: number; clientY: number; preventDefault(): void }) => void;
  onMenuUnder: (group: ChatGroup, element: Element) => void;
}

export function GroupRow({ group, active, mutedHere, outbox, myId, onMenuAt, onMenuUnder }: GroupRowProps) {
  const muted = group.notification_level === 'none' || mutedHere;
  const mentionsOnly = !muted && group.notification_level === 'mentions';
  const unread = group.unread_count > 0;
  const age = formatRelativeTime(group.latest_message?.created_at ?? group.updated_at);

  const onKeyDown = (event: KeyboardEvent<HTMLAnchorElement>) => {
    if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      onMenuUnder(group, event.currentTarget);
    }
  };

  return (
    <div className={classNames('group-row', active && 'group-row-active')}>
      <Link
        to="/chat/$groupId"
        params={{ groupId: String(group.id) }}
        className="group-row-link"
        {...{ [GROUP_ROW_ATTRIBUTE]: group.id }}
        aria-current={active ? 'page' : undefined}
        onContextMenu={(event: MouseEvent) => onMenuAt(group, event)}
        onKeyDown={onKeyDown}
      >
        <Avatar src={group.icon_url} name={group.name} size="md" square />
        <span className="group-row-text">
          <span className="group-row-line">
            <span className={classNames('group-row-name', unread && 'group-row-unread')}>{group.name}</span>
            {muted && <BellOffIcon className="group-row-icon" aria-label="Muted" role="img" />}
            {mentionsOnly && <AtIcon className="group-row-icon" aria-label="Mentions only" role="img" />}
            <span className="group-row-age">{age}</span>
          </span>
          <span className="group-row-line">
            {outbox === 'error' ? (
              <span className="group-row-status group-row-failed">Message not sent</span>
            ) : outbox === 'sending' ? (
              <span className="group-row-status group-row-sending">Sending…</span>
            ) : (
              <span className={classNames('group-row-preview', unread && 'group-row-preview-unread')}>
                <GroupPreview g={group} myId={myId} />
              </span>
            )}
            <CountBadge count={group.unread_count} />
          </span>
        </span>
      </Link>
      <MoreButton className="group-row-more" label={`More actions for ${group.name}`} onClick={(element) => onMenuUnder(group, element)} />
    </div>
  );
}
