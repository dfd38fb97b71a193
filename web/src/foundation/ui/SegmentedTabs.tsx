import type { ReactNode } from 'react';
import { classNames } from '../format';
import './widgets.css';

export interface SegmentedTabsProps<T extends string | number> {
  value: T;
  onChange: (value: T) => void;
  options: readonly { value: T; label: ReactNode }[];
  className?: string;
}

export function SegmentedTabs<T extends string | number>({ value, onChange, options, className }: SegmentedTabsProps<T>) {
  return (
    <div role="tablist" className={classNames('ui-tabs', className)}>
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={String(option.value)}
            type="button"
            role="tab"
            aria-selected={selected}
            className={classNames('ui-tab', selected && 'ui-tab-selected')}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
