// A sign-in link can reach the program from anywhere (another program can start
// it with one), so a link that arrives while a member is signed in never
// switches accounts by itself: the member decides, and continuing signs the
// current account out first, so that none of its data stays for the next one.
import { useRouter } from '@tanstack/react-router';
import { useState, type ReactNode } from 'react';
import { sessionStore } from '../foundation/session';

export interface SignInLinkGateProps {
  /** The link carries a code, so following it would sign in. */
  hasCode: boolean;
  children: ReactNode;
}

export function SignInLinkGate({ hasCode, children }: SignInLinkGateProps) {
  const router = useRouter();
  // Decided once, on arrival: the sign-in that the page itself makes must not bring the question back.
  const [heldFor, setHeldFor] = useState<{ email: string | null } | null>(() =>
    hasCode && sessionStore.token() ? { email: sessionStore.get().email } : null,
  );
  if (heldFor === null) return children;

  const stay = () => {
    if (router.history.canGoBack()) router.history.back();
    else void router.navigate({ to: '/home', replace: true });
  };
  const proceed = () => {
    const href = router.state.location.href;
    // Signing out runs every clean-up and heads for the sign-in page; the link is followed after it.
    sessionStore.clear();
    setHeldFor(null);
    void router.navigate({ href, replace: true });
  };

  return (
    <section className="app-notice" role="alertdialog" aria-labelledby="sign-in-link-title">
      <h1 id="sign-in-link-title">You're already signed in</h1>
      <p>
        {heldFor.email ? (
          <>
            You're signed in as <strong>{heldFor.email}</strong>. To use this sign-in link, sign out first.
          </>
        ) : (
          'To use this sign-in link, sign out first.'
        )}
      </p>
      <div className="app-notice-actions">
        <button type="button" onClick={stay}>
          Stay signed in
        </button>
        <button type="button" onClick={proceed}>
          Sign out and continue
        </button>
      </div>
    </section>
  );
}
