// A sign-in link can reach the program from anywhere (another program can start
// it with one), so a link that arrives while a member is signed in never
// switches accounts by itself: the member decides, and continuing signs the
// current account out first, so that none of its data stays for the next one.
import { useRouter } from '@tanstack/react-router';
import { useRef, useState, type ReactNode } from 'react';
import { sessionStore } from '../foundation/session';
import { ConfirmDialog } from '../foundation/ui/ConfirmDialog';
import { useSignOut } from './frame/sign-out';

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
  const decided = useRef(false);
  const signOut = useSignOut();
  if (heldFor === null) return children;

  const stay = () => {
    if (decided.current) return;
    decided.current = true;
    if (router.history.canGoBack()) router.history.back();
    else void router.navigate({ to: '/home', replace: true });
  };
  const proceed = () => {
    if (decided.current) return;
    decided.current = true;
    const href = router.state.location.href;
    // Signing out runs every clean-up (the unsent messages too) and heads for the sign-in page; the link is followed after it.
    signOut();
    setHeldFor(null);
    void router.navigate({ href, replace: true });
  };

  return (
    <ConfirmDialog
      open
      onClose={stay}
      onConfirm={proceed}
      title="Switch accounts?"
      body={
        <>
          {heldFor.email ? (
            <>
              You're signed in as <strong>{heldFor.email}</strong>.
            </>
          ) : (
            "You're signed in."
          )}{' '}
          To use this sign-in link, you'll be signed out first.
        </>
      }
      confirmLabel="Sign out and continue"
    />
  );
}
