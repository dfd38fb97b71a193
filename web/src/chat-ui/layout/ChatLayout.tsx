// The chat page: the group list in a resizable, collapsible pane beside the
// open conversation; on a narrow window, one or the other.
import { useLocation, useNavigate, useParams, useSearch } from '@tanstack/react-router';
import { useEffect, useState } from 'react';
import { isDesktop } from '../../foundation/platform';
import { MOD_KEY_LABEL } from '../../foundation/media';
import { useMediaQuery } from '../../foundation/use-media-query';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ChatIcon } from '../../foundation/ui/icons';
import { ConversationView } from '../conversation/ConversationView';
import { GroupList } from '../group-list/GroupList';
import {
  DEFAULT_PANE_WIDTH,
  NARROW_CHAT_QUERY,
  PANE_COLLAPSED_KEY,
  PANE_WIDTH_KEY,
  parseCollapsed,
  parsePaneWidth,
  readStoredValue,
  writeStoredValue,
} from './pane-width';
import { ResizeHandle } from './ResizeHandle';
import './chat-layout.css';

export function ChatLayout() {
  const params = useParams({ strict: false }) as { groupId?: string };
  const search = useSearch({ strict: false }) as { message?: number };
  const navigate = useNavigate();
  const openedByGroupKeys = useLocation({ select: (location) => location.state.groupListKeys === true });
  const narrow = useMediaQuery(NARROW_CHAT_QUERY);
  const [width, setWidth] = useState(() => readStoredValue(PANE_WIDTH_KEY, parsePaneWidth, DEFAULT_PANE_WIDTH));
  const [collapsed, setCollapsed] = useState(() => readStoredValue(PANE_COLLAPSED_KEY, parseCollapsed, false));
  useEffect(() => writeStoredValue(PANE_WIDTH_KEY, String(width)), [width]);
  useEffect(() => writeStoredValue(PANE_COLLAPSED_KEY, collapsed ? '1' : '0'), [collapsed]);

  const groupId = params.groupId !== undefined && Number.isFinite(Number(params.groupId)) ? Number(params.groupId) : null;
  const listShows = narrow ? groupId === null : !collapsed;
  const conversationShows = narrow ? groupId !== null : true;
  const showGroups = listShows ? undefined : narrow ? () => void navigate({ to: '/chat' }) : () => setCollapsed(false);
  // The quick switcher's key as this platform writes it.
  const switcherKey = `${MOD_KEY_LABEL}K`;

  return (
    <div className="chat-layout">
      {listShows && (
        <div className="chat-pane" style={narrow ? undefined : { width }}>
          <GroupList activeId={groupId} onCollapse={narrow ? undefined : () => setCollapsed(true)} />
        </div>
      )}
      {listShows && !narrow && <ResizeHandle width={width} onWidth={setWidth} />}
      {conversationShows && (
        <div className="chat-conversation">
          {groupId !== null ? (
            <ConversationView
              key={`${groupId}:${search.message ?? ''}`}
              groupId={groupId}
              targetMessageId={search.message}
              groupsLabel={narrow ? 'Back to groups' : 'Show groups'}
              onShowGroups={showGroups}
              // Opened from the list by its keys, the group leaves the focus in the list while it shows.
              composerFocus={!(openedByGroupKeys && listShows)}
            />
          ) : (
            <>
              {isDesktop && <div data-brindlemoor-drag-region="" className="chat-drag-strip" />}
              <EmptyState
                className="chat-empty"
                icon={<ChatIcon className="chat-empty-icon" />}
                title="Pick a group to start chatting"
                body={
                  collapsed
                    ? `The group list is hidden. Show it again, or press ${switcherKey} to jump to a group.`
                    : `Your community groups are on the left. Press ↑ / ↓ to move between them, or ${switcherKey} to jump to one.`
                }
                action={
                  collapsed ? (
                    <button type="button" className="link-button" onClick={() => setCollapsed(false)}>
                      Show groups
                    </button>
                  ) : undefined
                }
              />
            </>
          )}
        </div>
      )}
    </div>
  );
}
