import { classNames } from '../format';
import './primitives.css';

export function Logo({ compact, className }: { compact?: boolean; className?: string }) {
  if (compact) {
    return <img src="/crown.svg" alt="" draggable={false} className={classNames('ui-logo-crown', className)} />;
  }
  return (
    <span className={classNames('ui-logo', className)}>
      <img src="/crown.svg" alt="" draggable={false} className="ui-logo-crown" />
      <span className="ui-logo-word">
        Brindle<span className="ui-logo-word-accent">moor</span>
      </span>
    </span>
  );
}
