import type { ReactNode } from 'react';
import { isDesktop } from '../platform';
import { Logo } from './Logo';
import './auth-layout.css';

/** The frame of the sign-in and set-up pages. */
export function AuthLayout({ children }: { children?: ReactNode }) {
  return (
    <div className="ui-auth">
      {/* Without a title bar of its own, the window is moved from this strip. */}
      {isDesktop && <div className="ui-auth-drag" data-brindlemoor-drag-region="" />}
      <div className="ui-auth-glow ui-auth-glow-top" aria-hidden="true" />
      <div className="ui-auth-glow ui-auth-glow-bottom" aria-hidden="true" />
      <div className="ui-auth-card animate-pop">
        <div className="ui-auth-logo">
          <Logo />
        </div>
        {children}
      </div>
    </div>
  );
}
