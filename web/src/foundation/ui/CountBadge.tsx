import { classNames } from '../format';
import './primitives.css';

export function countLabel(count: number): string {
  return count > 99 ? '99+' : String(count);
}

export function CountBadge({ count, className }: { count?: number | null; className?: string }) {
  if (!count) return null;
  return <span className={classNames('ui-count-badge', className)}>{countLabel(count)}</span>;
}
