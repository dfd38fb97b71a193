// The conversation's header: back to the groups, the group (opening its
// information), the typing line, the notification level and the search toggle.
import { memo } from 'react';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { ContextMenu, type MenuItem } from '../../foundation/ui/ContextMenu';
import { Avatar } from '../../foundation/ui/Avatar';
import { AtIcon, BellIcon, BellOffIcon, ChevronLeftIcon, SearchIcon } from '../../foundation/ui/icons';
import type { ChatGroup, NotificationLevel } from '../../foundation/schemas';
import { NOTIFICATION_LEVELS } from '../../chat/queries';
import { classNames } from '../../foundation/format';

export interface ConversationHeaderProps {
  group: ChatGroup | undefined;
  level: NotificationLevel;
  mutedHere: boolean;
  typing: string | null;
  searchOpen: boolean;
  onShowGroups?: () => void;
  groupsLabel: string;
  onGroupInfo: () => void;
  onLevel: (level: NotificationLevel) => void;
  onUnmuteHere: () => void;
  onToggleSearch: () => void;
}

function levelLabel(level: NotificationLevel): string {
  return NOTIFICATION_LEVELS.find((row) => row.value === level)?.label ?? 'All messages';
}

function ConversationHeaderBar(p: ConversationHeaderProps) {
  const menu = useContextMenu();
  const off = p.level === 'none' || p.mutedHere;
  const items: MenuItem[] = NOTIFICATION_LEVELS.map((row) => ({
    label: row.label,
    checked: row.value === p.level,
    onSelect: () => {
      if (row.value !== p.level) p.onLevel(row.value);
    },
  }));
  if (p.mutedHere) items.push({ label: 'Unmute alerts on this computer', separator: true, onSelect: p.onUnmuteHere });

  return (
    <header className="cv-header" data-brindlemoor-drag-region="">
      {p.onShowGroups && (
        <button type="button" className="cv-icon-button" aria-label={p.groupsLabel} title={p.groupsLabel} onClick={p.onShowGroups}>
          <ChevronLeftIcon className="cv-icon" />
        </button>
      )}
      {p.group ? (
        <button
          type="button"
          className="cv-group"
          aria-label={`${p.group.name}: group info`}
          title="Group info"
          onClick={p.onGroupInfo}
        >
          <Avatar src={p.group.icon_url} name={p.group.name} size="sm" square />
          <span className="cv-group-text">
            <span className="cv-group-name">
              <span className="cv-group-name-text">{p.group.name}</span>
              {off ? (
                <BellOffIcon className="cv-group-flag" aria-label="Notifications off" role="img" />
              ) : p.level === 'mentions' ? (
                <AtIcon className="cv-group-flag" aria-label="Mentions only" role="img" />
              ) : null}
            </span>
            {/* Always in the page, so that a screen reader hears the text arrive in it. */}
            <span className="cv-typing" aria-live="polite">
              {p.typing}
            </span>
            {!p.typing && p.group.description ? <span className="cv-description">{p.group.description}</span> : null}
          </span>
        </button>
      ) : (
        <span className="cv-group-placeholder animate-pulse" />
      )}
      <span className="cv-header-gap" />
      <button
        type="button"
        className="cv-icon-button"
        aria-haspopup="menu"
        aria-label={`Notifications for this group: ${levelLabel(p.level)}`}
        title="Notifications for this group"
        disabled={!p.group}
        onClick={(event) => menu.openFromButton(event.currentTarget)}
      >
        {off ? <BellOffIcon className="cv-icon" /> : p.level === 'mentions' ? <AtIcon className="cv-icon" /> : <BellIcon className="cv-icon" />}
      </button>
      <button
        type="button"
        className={classNames('cv-icon-button', p.searchOpen && 'cv-icon-button-on')}
        aria-label="Search this conversation"
        title="Search this conversation"
        aria-expanded={p.searchOpen}
        onClick={p.onToggleSearch}
      >
        <SearchIcon className="cv-icon" />
      </button>
      <ContextMenu anchor={menu.anchor} items={items} onClose={menu.close} />
    </header>
  );
}

/** Memoised: the conversation renders for every arrival, its header only when what it shows changes. */
export const ConversationHeader = memo(ConversationHeaderBar);
