// Text fields and their labelled frame, all in the one field style.
import type { ComponentPropsWithRef, ReactNode } from 'react';
import { classNames } from '../format';
import './form.css';

export function TextInput({ className, ...rest }: ComponentPropsWithRef<'input'>) {
  return <input {...rest} className={classNames('ui-field-control', 'ui-text-input', className)} />;
}

export function TextArea({ className, ...rest }: ComponentPropsWithRef<'textarea'>) {
  return <textarea {...rest} className={classNames('ui-field-control', 'ui-text-area', className)} />;
}

export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  children: ReactNode;
}

/** A label element around its control, so that a click on the text focuses the control. */
export function Field({ label, hint, error, children }: FieldProps) {
  return (
    <label className="ui-field">
      <span className="ui-field-label">{label}</span>
      {children}
      {error ? (
        <span className="ui-field-error">{error}</span>
      ) : (
        hint && <span className="ui-field-hint">{hint}</span>
      )}
    </label>
  );
}
