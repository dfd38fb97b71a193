// Jumping to a conversation, a partner or a page by typing a few letters.
import { useNavigate } from '@tanstack/react-router';
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { flattenPages, useChatGroups } from '../../chat/queries';
import { getRecentPartners } from '../../community/partners/recents';
import { usePartnerDirectory } from '../../community/partners/use-partners';
import { classNames } from '../../foundation/format';
import { Avatar } from '../../foundation/ui/Avatar';
import { CountBadge } from '../../foundation/ui/CountBadge';
import { BellIcon, BookmarkIcon, ChatIcon, CrownIcon, HomeIcon, SettingsIcon, StarIcon } from '../../foundation/ui/icons';
import { Modal } from '../../foundation/ui/Modal';
import { switcherItems, type SwitcherIcon, type SwitcherItem } from './switcher-items';

const ICONS: Record<SwitcherIcon, typeof HomeIcon> = {
  home: HomeIcon,
  chat: ChatIcon,
  star: StarIcon,
  bookmark: BookmarkIcon,
  bell: BellIcon,
  settings: SettingsIcon,
  crown: CrownIcon,
};

function ItemIcon({ icon }: { icon: SwitcherItem['icon'] }) {
  if (typeof icon === 'string') {
    const Icon = ICONS[icon];
    return <Icon className="switcher-icon-svg" />;
  }
  return <Avatar src={icon.avatar} name={icon.name} size="xs" square className={icon.onWhite ? 'switcher-on-white' : undefined} />;
}

export function QuickSwitcher({ open, onClose }: { open: boolean; onClose: () => void }) {
  const navigate = useNavigate();
  const [text, setText] = useState('');
  const [active, setActive] = useState(0);
  const groups = useChatGroups('');
  const directory = usePartnerDirectory();
  const [recents] = useState(getRecentPartners);
  const list = useRef<HTMLDivElement>(null);
  const items = useMemo(
    () => switcherItems(text, flattenPages(groups.data), directory.partners, recents),
    [text, groups.data, directory.partners, recents],
  );
  // The active item stays inside the list: newly loaded data that shortens it moves the
  // active item to the last one, and an empty list keeps 0 so that the first item to
  // arrive is active.
  const last = Math.max(0, items.length - 1);
  const index = Math.min(Math.max(active, 0), last);
  if (index !== active) setActive(index);
  const current = items[index];

  useLayoutEffect(() => {
    if (current) document.getElementById(`qs-${current.key}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);

  const go = (item: SwitcherItem) => {
    onClose();
    void navigate(item.target as Parameters<typeof navigate>[0]);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setActive(Math.min(items.length - 1, index + 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActive(Math.max(0, index - 1));
    } else if (event.key === 'Enter' && current) {
      event.preventDefault();
      go(current);
    }
  };

  return (
    <Modal open={open} onClose={onClose} ariaLabel="Jump to a conversation, partner or page" className="switcher">
      <input
        type="text"
        className="switcher-input"
        placeholder="Jump to a conversation, partner or page…"
        aria-label="Jump to"
        role="combobox"
        aria-expanded="true"
        aria-controls="quick-switcher-list"
        aria-activedescendant={current ? `qs-${current.key}` : undefined}
        data-autofocus
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setActive(0);
        }}
        onKeyDown={onKeyDown}
      />
      <div ref={list} id="quick-switcher-list" role="listbox" aria-label="Results" className="switcher-list">
        {items.length === 0 ? (
          <p className="switcher-empty">Nothing matches “{text}”.</p>
        ) : (
          items.map((item, position) => (
            <div key={item.key} role="presentation">
              {(position === 0 || items[position - 1]!.section !== item.section) && (
                <div className="switcher-section" role="presentation">
                  {item.section}
                </div>
              )}
              <div
                id={`qs-${item.key}`}
                role="option"
                aria-selected={position === index}
                className={classNames('switcher-option', position === index && 'switcher-active')}
                onMouseMove={() => position !== index && setActive(position)}
                onClick={() => go(item)}
              >
                <span className="switcher-icon">
                  <ItemIcon icon={item.icon} />
                </span>
                <span className={classNames('switcher-label', (item.unread ?? 0) > 0 && 'switcher-unread')}>{item.label}</span>
                {item.hint && <span className="switcher-hint">{item.hint}</span>}
                <CountBadge count={item.unread} className="switcher-badge" />
              </div>
            </div>
          ))
        )}
      </div>
      <p className="switcher-help">↑↓ to choose · ↵ to open · Esc to close</p>
    </Modal>
  );
}
