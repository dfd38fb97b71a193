// Signing in without a password: the member asks for a link by e-mail, then
// opens it (which lands on the consume page) or pastes it, or its code, here.
import { useMutation } from '@tanstack/react-query';
import { useNavigate, useSearch } from '@tanstack/react-router';
import { useState, type FormEvent } from 'react';
import { sendMagicLink, swapCodeForToken } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import { isDesktop } from '../../foundation/platform';
import { AuthLayout } from '../../foundation/ui/AuthLayout';
import { Button } from '../../foundation/ui/Button';
import { Field, TextInput } from '../../foundation/ui/form';
import { MailIcon } from '../../foundation/ui/icons';
import { EMAIL_PATTERN, parseSignInInput } from './sign-in-input';
import './sign-in.css';

const EMAIL_PLACEHOLDER = 'you@yourcompany.com';
const LINK_PLACEHOLDER = 'https://brindlemoor.app/magic-link/consume?code=…';
export const UNREADABLE_INPUT = 'Paste the link from your email, or the code it contains.';

export function LoginPage() {
  const { redirect } = useSearch({ from: '/login' });
  const navigate = useNavigate();
  const [step, setStep] = useState<'form' | 'sent'>('form');
  const [email, setEmail] = useState('');
  const [pasted, setPasted] = useState('');
  const [unreadable, setUnreadable] = useState(false);

  const send = useMutation({ mutationFn: (address: string) => sendMagicLink(address) });
  const swap = useMutation({
    mutationFn: ({ address, code }: { address: string; code: string }) => swapCodeForToken(address, code),
    onSuccess: () => {
      void navigate({ href: redirect ?? '/home', replace: true });
    },
  });
  const emailValid = EMAIL_PATTERN.test(email);

  const requestLink = (event: FormEvent) => {
    event.preventDefault();
    if (!emailValid) return;
    send.mutate(email.trim(), { onSuccess: () => setStep('sent') });
  };

  const signIn = (event: FormEvent) => {
    event.preventDefault();
    const input = parseSignInInput(pasted);
    if (!input) {
      swap.reset();
      setUnreadable(true);
      return;
    }
    setUnreadable(false);
    swap.mutate({ address: input.email ?? email.trim(), code: input.code });
  };

  const differentEmail = () => {
    send.reset();
    swap.reset();
    setUnreadable(false);
    setPasted('');
    setStep('form');
  };

  if (step === 'form') {
    return (
      <AuthLayout>
        <h1 className="sign-in-heading">Sign in to Brindlemoor</h1>
        <p className="sign-in-text">
          Enter your email and we'll send you a link to sign in. There's no password to remember.
        </p>
        <form className="sign-in-form" onSubmit={requestLink} noValidate>
          <Field label="Email address">
            {/* A text field: an e-mail field's value comes back with its blanks taken off,
                and the address is tested as typed. */}
            <TextInput
              type="text"
              autoFocus
              spellCheck={false}
              autoComplete="email"
              inputMode="email"
              placeholder={EMAIL_PLACEHOLDER}
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
          </Field>
          {send.isError && <p className="sign-in-error">{errorMessage(send.error)}</p>}
          <Button type="submit" size="lg" className="sign-in-submit" disabled={!emailValid} loading={send.isPending}>
            Send magic link
          </Button>
        </form>
        <p className="sign-in-note">First time here? Use the same box. Your account is created when you open the link.</p>
      </AuthLayout>
    );
  }

  const swapError = unreadable ? UNREADABLE_INPUT : swap.isError ? errorMessage(swap.error) : null;
  return (
    <AuthLayout>
      <div className="sign-in-mail-tile" aria-hidden="true">
        <MailIcon className="sign-in-mail-icon" />
      </div>
      <h1 className="sign-in-heading">Check your inbox</h1>
      <p className="sign-in-text">
        We've sent a sign-in link to <strong>{email.trim()}</strong>.
        {isDesktop ? (
          <>
            {' '}
            Click it and choose “Open Brindlemoor” when your browser asks. If that doesn't work, paste the code from the
            email below.
          </>
        ) : (
          ' Open it on this device to finish signing in.'
        )}
      </p>
      <form className="sign-in-form" onSubmit={signIn} noValidate>
        <Field label={isDesktop ? 'Sign-in code (or the full link)' : 'Or paste the link or code here'}>
          <TextInput
            autoFocus
            spellCheck={false}
            autoComplete="off"
            placeholder={LINK_PLACEHOLDER}
            value={pasted}
            onChange={(event) => setPasted(event.target.value)}
          />
        </Field>
        {swapError && <p className="sign-in-error">{swapError}</p>}
        <Button type="submit" size="lg" className="sign-in-submit" disabled={!pasted.trim()} loading={swap.isPending}>
          Sign in
        </Button>
      </form>
      <div className="sign-in-row">
        <button type="button" className="sign-in-text-button" onClick={differentEmail}>
          Use a different email
        </button>
        <button
          type="button"
          className="sign-in-text-button"
          disabled={send.isPending}
          onClick={() => send.mutate(email.trim())}
        >
          {send.isPending ? 'Sending…' : 'Resend link'}
        </button>
      </div>
    </AuthLayout>
  );
}
