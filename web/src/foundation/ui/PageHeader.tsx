import type { ReactNode } from 'react';
import { classNames } from '../format';
import './primitives.css';

export interface PageHeaderProps {
  title: ReactNode;
  children?: ReactNode;
  className?: string;
}

/** The top bar of a page; dragging it moves the shell's window. */
export function PageHeader({ title, children, className }: PageHeaderProps) {
  return (
    <header data-brindlemoor-drag-region="" className={classNames('ui-page-header', className)}>
      <h1 className="ui-page-header-title">{title}</h1>
      {children && <div className="ui-page-header-actions">{children}</div>}
    </header>
  );
}
