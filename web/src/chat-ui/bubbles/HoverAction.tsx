import type { ReactNode } from 'react';

export interface HoverActionProps {
  label: string;
  onClick: (button: HTMLButtonElement) => void;
  children: ReactNode;
}

export function HoverAction({ label, onClick, children }: HoverActionProps) {
  return (
    <button
      type="button"
      className="msg-hover-action"
      aria-label={label}
      title={label}
      onClick={(event) => onClick(event.currentTarget)}
    >
      {children}
    </button>
  );
}
