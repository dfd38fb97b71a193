// The topic picker of the narrow home page.
import { useRef } from 'react';
import { classNames } from '../../foundation/format';
import type { Category } from '../../foundation/schemas';
import { ContextMenu } from '../../foundation/ui/ContextMenu';
import { ChevronDownIcon } from '../../foundation/ui/icons';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { topicLabel } from './experience-text';

export interface TopicMenuProps {
  categories: readonly Category[];
  value: number | null;
  onPick: (id: number | null) => void;
}

export function TopicMenu({ categories, value, onPick }: TopicMenuProps) {
  const button = useRef<HTMLButtonElement>(null);
  const menu = useContextMenu();
  const chosen = categories.find((category) => category.id === value);
  const open = () => {
    const box = button.current?.getBoundingClientRect();
    if (box) menu.openAt({ clientX: box.left, clientY: box.bottom + 4, preventDefault: () => {} });
  };
  return (
    <>
      <button ref={button} type="button" className={classNames('topic-menu', chosen && 'topic-menu-chosen')} aria-haspopup="menu" onClick={open}>
        {chosen ? topicLabel(chosen.name) : 'All topics'}
        <ChevronDownIcon aria-hidden="true" />
      </button>
      <ContextMenu
        anchor={menu.anchor}
        onClose={menu.close}
        items={[
          { label: 'All topics', checked: value === null, onSelect: () => onPick(null) },
          ...categories.map((category) => ({
            label: topicLabel(category.name),
            checked: category.id === value,
            onSelect: () => onPick(category.id),
          })),
        ]}
      />
    </>
  );
}
