// Asks before quitting or restarting while messages are still on their way.
// Mounted once by the page's root, on every page: the outbox runs on every page.
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { useOutboxActions, usePendingSendsQuestion } from './context';
import type { QuitReason } from './types';

const TEXTS: Record<QuitReason, { body: string; confirm: string }> = {
  update: { body: "Restarting to update now will stop them, and they won't be sent.", confirm: 'Restart anyway' },
  quit: {
    body: "Quitting now will stop them, and they won't be sent. (Choosing Quit again also quits.)",
    confirm: 'Quit anyway',
  },
};

export function QuitGuardDialog() {
  const { answerPendingSends } = useOutboxActions();
  const reason = usePendingSendsQuestion();
  const text = TEXTS[reason ?? 'quit'];
  return (
    <ConfirmDialog
      open={reason !== null}
      onClose={() => answerPendingSends(false)}
      onConfirm={() => answerPendingSends(true)}
      title="Messages are still sending"
      body={text.body}
      confirmLabel={text.confirm}
      destructive
    />
  );
}
