// Where an opened sign-in link lands: its code is swapped for a token once,
// however often the page's effects run, and a failure offers a new link
// instead of trying again (a code works only once).
import { useMutation } from '@tanstack/react-query';
import { Link, useNavigate, useSearch } from '@tanstack/react-router';
import { useEffect, useRef } from 'react';
import { swapCodeForToken } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import { sessionStore } from '../../foundation/session';
import { AuthLayout } from '../../foundation/ui/AuthLayout';
import { Spinner } from '../../foundation/ui/Spinner';
import './sign-in.css';

export function MagicLinkConsumePage() {
  const { code, email, redirect } = useSearch({ from: '/magic-link/consume' });
  const navigate = useNavigate();
  const started = useRef(false);
  const swap = useMutation({
    mutationFn: (args: { address: string; code: string }) => swapCodeForToken(args.address, args.code),
    onSuccess: () => {
      void navigate({ href: redirect ?? '/home', replace: true });
    },
  });
  const { mutate } = swap;

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (code === undefined) return;
    mutate({ address: email ?? sessionStore.get().email ?? '', code });
    // Only the first mount's link is consumed; the page is mounted afresh for another one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (code === undefined) {
    return (
      <AuthLayout>
        <div className="sign-in-centred">
          <h1 className="sign-in-heading">Invalid link</h1>
          <p className="sign-in-text">This sign-in link is missing its code. Request a new one.</p>
          <Link to="/login" className="sign-in-link">
            Back to sign in
          </Link>
        </div>
      </AuthLayout>
    );
  }

  if (swap.isError) {
    return (
      <AuthLayout>
        <div className="sign-in-centred">
          <h1 className="sign-in-heading">Couldn't sign you in</h1>
          <p className="sign-in-error">{errorMessage(swap.error)}</p>
          <p className="sign-in-text">Sign-in links expire after 30 minutes. Request a new one and try again.</p>
          <Link to="/login" className="sign-in-link">
            Request a new link
          </Link>
        </div>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <div className="sign-in-centred sign-in-pending">
        <Spinner className="sign-in-spinner" />
        <p className="sign-in-text">Signing you in…</p>
      </div>
    </AuthLayout>
  );
}
