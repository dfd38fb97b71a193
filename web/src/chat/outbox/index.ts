// The outbox: the send queue of chat messages, with its persistence and the
// quit confirmation. Importing it starts nothing: the page makes its one
// outbox and starts it, and gives it to the tree through `OutboxProvider`.
export type { OutboxItem, OutboxKind, OutboxStatus, QuitReason } from './types';
export { createOutbox, type Outbox, type OutboxDeps } from './outbox';
export { createPageOutbox } from './page-outbox';
export { OutboxProvider, useAllOutbox, useOutbox, useOutboxActions } from './context';
export { SendsPausedError, SENDS_PAUSED_TEXT, type VoiceNote } from './send';
export { NOT_SENT_TEXT, outboxKey } from './persistence';
export { QuitGuardDialog } from './QuitGuardDialog';
