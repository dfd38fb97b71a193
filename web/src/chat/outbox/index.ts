// The outbox: the send queue of chat messages, with its persistence and the
// quit confirmation. Loading it starts following the signed-in account.
import { startOutboxAccount } from './account';
import { startBusyReport } from './busy';
import { installUnloadGuard } from './unload-guard';

export type { OutboxItem, OutboxKind, OutboxStatus, QuitReason } from './types';
export { enqueueFiles, enqueueVoice, freeze, remove, retry, sendText, SendsPausedError, SENDS_PAUSED_TEXT, type VoiceNote } from './send';
export { outboxBusy, useAllOutbox, useOutbox } from './store';
export { discardOutbox, NOT_SENT_TEXT, outboxKey } from './persistence';
export { confirmPendingSends } from './quit-guard';
export { QuitGuardDialog } from './QuitGuardDialog';

startBusyReport();
startOutboxAccount();
if (typeof window !== 'undefined') installUnloadGuard(window);
