import type { ReactNode } from 'react';
import { classNames } from '../format';
import { Button } from './Button';
import './primitives.css';

export interface ErrorStateProps {
  message: ReactNode;
  onRetry?: () => void;
  className?: string;
  compact?: boolean;
}

export function ErrorState({ message, onRetry, className, compact }: ErrorStateProps) {
  return (
    <div className={classNames('ui-error-state', compact ? 'ui-error-state-compact' : 'ui-error-state-normal', className)}>
      <p className="ui-error-state-message">{message}</p>
      {onRetry && (
        <Button variant="outline" size="sm" onClick={onRetry}>
          Try again
        </Button>
      )}
    </div>
  );
}
