import type { ComponentPropsWithRef } from 'react';
import { classNames } from '../format';
import { Spinner } from './Spinner';
import './primitives.css';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'lg' | 'icon';

/** The class that gives each variant its colours at rest, under the pointer, pressed and disabled. */
export const BUTTON_VARIANTS: Readonly<Record<ButtonVariant, string>> = {
  primary: 'ui-button-primary',
  secondary: 'ui-button-secondary',
  outline: 'ui-button-outline',
  ghost: 'ui-button-ghost',
  danger: 'ui-button-danger',
};

/** The class that gives each size its height, side spacing, text, radius and gap. */
export const BUTTON_SIZES: Readonly<Record<ButtonSize, string>> = {
  sm: 'ui-button-sm',
  md: 'ui-button-md',
  lg: 'ui-button-lg',
  icon: 'ui-button-icon',
};

export type ButtonProps = ComponentPropsWithRef<'button'> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
};

export function Button({
  variant = 'primary',
  size = 'md',
  loading = false,
  disabled,
  className,
  children,
  type = 'button',
  ...rest
}: ButtonProps) {
  return (
    <button
      type={type}
      {...rest}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={classNames('ui-button', BUTTON_VARIANTS[variant], BUTTON_SIZES[size], className)}
    >
      {loading && <Spinner className="ui-spinner-button" />}
      {children}
    </button>
  );
}
