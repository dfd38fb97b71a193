// The outbox of the page: the key-value store, the session, the chat service
// (with what a delivery check asks of it) and the shell it runs against.
import { kvStore } from '../../foundation/kv-store';
import { setSendsPending } from '../../foundation/platform';
import { sessionStore } from '../../foundation/session';
import { uploadFile } from '../../foundation/uploads';
import { createMessage } from '../api';
import { pageDeliveryLookup } from './lookup';
import { createOutbox, type Outbox } from './outbox';

export function createPageOutbox(): Outbox {
  return createOutbox({
    kv: kvStore,
    session: sessionStore,
    api: { createMessage, uploadFile, ...pageDeliveryLookup },
    shell: { setSendsPending },
    page: window,
  });
}
