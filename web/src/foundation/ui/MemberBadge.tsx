import type { ReactNode, Ref } from 'react';
import { classNames } from '../format';
import './widgets.css';

const BADGE_TEXT = 'Emberline member';

export function MemberBadge({ className, onGold }: { className?: string; onGold?: boolean }) {
  return (
    <img
      src="/crown.svg"
      alt={BADGE_TEXT}
      title={BADGE_TEXT}
      draggable={false}
      className={classNames('ui-member-badge', onGold && 'ui-member-badge-on-gold', className)}
    />
  );
}

export interface NameWithBadgeProps {
  name?: string | null;
  emberline?: boolean | null;
  className?: string;
  nameClassName?: string;
  /** The name's own element, for a caller that measures it. */
  nameRef?: Ref<HTMLSpanElement>;
  onGold?: boolean;
  children?: ReactNode;
}

export function NameWithBadge({ name, emberline, className, nameClassName, nameRef, onGold, children }: NameWithBadgeProps) {
  return (
    <span className={classNames('ui-name-badge', className)}>
      {children ?? (
        <span ref={nameRef} className={classNames('ui-name-badge-name', nameClassName)}>
          {name || 'Member'}
        </span>
      )}
      {emberline && <MemberBadge onGold={onGold} />}
    </span>
  );
}
