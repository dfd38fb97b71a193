// The narrow column beside every signed-in page: logo, history, the three main
// destinations, the bell with its popover and the settings link.
import { Link } from '@tanstack/react-router';
import { useId } from 'react';
import { isDesktop } from '../../foundation/platform';
import { classNames } from '../../foundation/format';
import type { User } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { CountBadge, countLabel } from '../../foundation/ui/CountBadge';
import { BellIcon, SettingsIcon } from '../../foundation/ui/icons';
import { Logo } from '../../foundation/ui/Logo';
import { NotificationsPopover } from '../../chat/notifications';
import { HistoryButtons } from './HistoryButtons';
import { isNavItemCurrent, modifierSymbol, PRIMARY_NAV_ITEMS, shortcutAttribute } from './nav-items';
import { outboxText, type OutboxCounts } from './outbox-status';

export interface SidebarProps {
  pathname: string;
  mac: boolean;
  /** On the onboarding page everything but the logo is out of reach. */
  dimmed: boolean;
  user: User | undefined;
  notificationUnread: number;
  chatUnread: number;
  outbox: OutboxCounts;
  popoverOpen: boolean;
  onPopoverChange: (open: boolean) => void;
}

/**
 * The unread count on a sidebar control. The control keeps its own name; the count
 * it shows is its description ("12 unread"), so the name holds all the visible text
 * that is a label and a screen reader still says the count.
 */
function UnreadBadge({ count, descriptionId }: { count: number; descriptionId: string }) {
  if (count <= 0) return null;
  return (
    <>
      <span aria-hidden="true">
        <CountBadge count={count} className="frame-badge" />
      </span>
      <span id={descriptionId} hidden>
        {countLabel(count)} unread
      </span>
    </>
  );
}

export function Sidebar({
  pathname,
  mac,
  dimmed,
  user,
  notificationUnread,
  chatUnread,
  outbox,
  popoverOpen,
  onPopoverChange,
}: SidebarProps) {
  const sending = outboxText(outbox);
  const chatUnreadId = useId();
  const bellUnreadId = useId();
  const settingsCurrent = pathname.startsWith('/settings');
  const bellCurrent = popoverOpen || pathname === '/notifications';

  return (
    <aside
      className={classNames('frame-sidebar', mac && isDesktop && 'frame-sidebar-mac', dimmed && 'frame-sidebar-dimmed')}
      data-brindlemoor-drag-region={isDesktop ? '' : undefined}
    >
      <Link to="/home" className="frame-logo" aria-label="Brindlemoor">
        <Logo compact />
      </Link>
      <HistoryButtons disabled={dimmed} />

      <nav aria-label="Primary" className="frame-nav">
        {PRIMARY_NAV_ITEMS.map((item, index) => {
          const Icon = item.icon;
          const digit = String(index + 1);
          const chat = item.to === '/chat';
          const extra = chat && sending ? ` — ${sending}` : '';
          return (
            <Link
              key={item.to}
              to={item.to}
              disabled={dimmed}
              className={classNames('frame-nav-item', isNavItemCurrent(item.to, pathname) && 'frame-current')}
              aria-label={`${item.label}${extra}`}
              title={`${item.label} (${modifierSymbol(mac)}${digit})${extra}`}
              aria-keyshortcuts={shortcutAttribute(mac, digit)}
              aria-describedby={chat && chatUnread > 0 ? chatUnreadId : undefined}
            >
              <Icon className="frame-nav-icon" />
              <span className="frame-nav-label">{item.label}</span>
              {chat && <UnreadBadge count={chatUnread} descriptionId={chatUnreadId} />}
              {chat && outbox.failed > 0 && <span className="frame-outbox-dot frame-outbox-failed" aria-hidden="true" />}
              {chat && outbox.failed === 0 && outbox.sending > 0 && (
                <span className="frame-outbox-dot frame-outbox-sending animate-pulse" aria-hidden="true" />
              )}
            </Link>
          );
        })}
      </nav>

      <div className="frame-bottom">
        <div className="frame-bell-anchor">
          <button
            type="button"
            data-bell=""
            className={classNames('frame-square-button', bellCurrent && 'frame-current')}
            aria-label="Notifications"
            title="Notifications"
            aria-expanded={popoverOpen}
            aria-haspopup="dialog"
            aria-describedby={notificationUnread > 0 ? bellUnreadId : undefined}
            disabled={dimmed}
            onClick={() => onPopoverChange(!popoverOpen)}
          >
            <BellIcon className="frame-nav-icon" />
            <UnreadBadge count={notificationUnread} descriptionId={bellUnreadId} />
          </button>
          <NotificationsPopover open={popoverOpen} onClose={() => onPopoverChange(false)} />
        </div>
        <Link
          to="/settings"
          disabled={dimmed}
          className={classNames('frame-square-button', settingsCurrent && 'frame-current')}
          aria-label="Settings"
          title={`Settings (${mac ? '⌘,' : 'Ctrl+,'})`}
          aria-keyshortcuts={shortcutAttribute(mac, ',')}
        >
          {user ? <Avatar src={user.profile_image_url} name={user.name} size="sm" /> : <SettingsIcon className="frame-nav-icon" />}
        </Link>
      </div>
    </aside>
  );
}
