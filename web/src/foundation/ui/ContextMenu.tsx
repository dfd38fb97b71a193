// A menu at a point of the window (a right click, or below a "more" button),
// kept inside the window, driven by the keyboard as a menu is.
import { Fragment, useEffect, useLayoutEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { classNames } from '../format';
import { useLatest } from '../use-latest';
import { CheckIcon } from './icons';
import { placeInWindow, type MenuAnchor } from './menu-geometry';
import './menu.css';

export type { MenuAnchor } from './menu-geometry';

export interface MenuItem {
  /** Also the item's identity within its menu. */
  label: string;
  onSelect: () => void;
  disabled?: boolean;
  destructive?: boolean;
  /** A line above the item. */
  separator?: boolean;
  /** Present: a radio item, checked while true. */
  checked?: boolean;
}

export interface ContextMenuProps {
  anchor: MenuAnchor | null;
  items: MenuItem[];
  onClose: () => void;
}

const ITEM_SELECTOR = '[data-menu-item]:not(:disabled)';

function OpenMenu({ anchor, items, onClose }: ContextMenuProps & { anchor: MenuAnchor }) {
  const menuRef = useRef<HTMLDivElement>(null);
  const returnTarget = useRef<HTMLElement | null>(null);
  const onCloseRef = useLatest(onClose);

  // Measured before the screen is painted, so the menu never shows outside the window.
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    const rect = menu.getBoundingClientRect();
    const place = placeInWindow(anchor, rect, { width: window.innerWidth, height: window.innerHeight });
    menu.style.left = `${place.x}px`;
    menu.style.top = `${place.y}px`;
  }, [anchor]);

  useLayoutEffect(() => {
    const menu = menuRef.current;
    const active = document.activeElement;
    // A second run of this effect finds the focus on an item already: keep the first target.
    if (active instanceof HTMLElement && active !== document.body && !menu?.contains(active)) {
      returnTarget.current = active;
    }
    menu?.querySelector<HTMLElement>(ITEM_SELECTOR)?.focus();
  }, []);

  useEffect(() => {
    const menu = menuRef.current;
    const enabledItems = () => [...(menu?.querySelectorAll<HTMLElement>(ITEM_SELECTOR) ?? [])];
    const closeAndReturn = () => {
      onCloseRef.current();
      returnTarget.current?.focus();
    };
    const close = () => onCloseRef.current();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeAndReturn();
        return;
      }
      if (event.key === 'Tab') {
        // Not cancelled: the focus moves on from the element that opened the menu.
        closeAndReturn();
        return;
      }
      const list = enabledItems();
      if (list.length === 0) return;
      const at = list.indexOf(document.activeElement as HTMLElement);
      let next: number;
      if (event.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % list.length;
      else if (event.key === 'ArrowUp') next = at < 0 ? list.length - 1 : (at - 1 + list.length) % list.length;
      else if (event.key === 'Home') next = 0;
      else if (event.key === 'End') next = list.length - 1;
      else return;
      event.preventDefault();
      list[next]?.focus();
    };
    const onOutside = (event: Event) => {
      if (event.target instanceof Node && menu?.contains(event.target)) return;
      close();
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('mousedown', onOutside, true);
    document.addEventListener('contextmenu', onOutside, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onOutside, true);
      document.removeEventListener('contextmenu', onOutside, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
    };
  }, [onCloseRef]);

  const choose = (item: MenuItem) => {
    onCloseRef.current();
    returnTarget.current?.focus();
    item.onSelect();
  };

  return createPortal(
    <div
      ref={menuRef}
      role="menu"
      className="ui-menu animate-pop"
      style={{ left: anchor.x, top: anchor.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item) => {
        const radio = item.checked !== undefined;
        return (
          <Fragment key={item.label}>
            {item.separator && <div role="separator" className="ui-menu-separator" />}
            <button
              type="button"
              data-menu-item=""
              role={radio ? 'menuitemradio' : 'menuitem'}
              aria-checked={radio ? item.checked : undefined}
              tabIndex={-1}
              disabled={item.disabled}
              className={classNames('ui-menu-item', item.destructive && 'ui-menu-item-destructive')}
              onClick={() => choose(item)}
            >
              {radio && <CheckIcon className={classNames('ui-menu-check', !item.checked && 'ui-menu-check-off')} />}
              <span>{item.label}</span>
            </button>
          </Fragment>
        );
      })}
    </div>,
    document.body,
  );
}

export function ContextMenu({ anchor, items, onClose }: ContextMenuProps) {
  if (!anchor) return null;
  return <OpenMenu anchor={anchor} items={items} onClose={onClose} />;
}
