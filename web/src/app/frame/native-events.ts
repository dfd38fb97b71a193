// The shell's three events: a quit that waits for the member when messages are
// still on their way (heard on every page, since the outbox runs on every page),
// and, while the frame stands, a pause of alerts from the tray and a group
// chosen in the tray menu.
import { useRouter } from '@tanstack/react-router';
import { useEffect } from 'react';
import { onOpenChat, onPauseAlerts, onQuitRequested, quitApp } from '../../foundation/platform';
import { ownListener, type UnlistenFn } from '../../shell/owned';
import { alertPrefsStore } from '../../chat/alert-prefs';
import { useOutboxActions, type Outbox } from '../../chat/outbox';

export async function answerQuitRequest(outbox: Pick<Outbox, 'confirmPendingSends'>): Promise<void> {
  if (await outbox.confirmPendingSends('quit')) await quitApp();
}

/** Registers a listener for the life of the caller; one that registers after unmount is removed at once. */
function useShellListener(register: () => Promise<UnlistenFn>): void {
  useEffect(
    () => ownListener(register()),
    // Registered once per mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
}

/** The shell's "quit-requested", for the page's root; its question is `QuitGuardDialog` beside it. */
export function useQuitRequests(): void {
  const outbox = useOutboxActions();
  useShellListener(() =>
    onQuitRequested(() => {
      answerQuitRequest(outbox).catch(() => {
        // A quit that cannot be carried out leaves the program running; the shell lets a second request through.
      });
    }),
  );
}

export function useNativeEvents(): void {
  const router = useRouter();
  useShellListener(() => onPauseAlerts((hours) => alertPrefsStore.pause(Number(hours) || 0)));
  useShellListener(() =>
    onOpenChat((groupId) => {
      void router.navigate({ to: '/chat/$groupId', params: { groupId: String(groupId) } });
    }),
  );
}
