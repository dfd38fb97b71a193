// What an install reaches beyond the updater: the outbox's pause and question,
// and the restart. The outbox is part of the signed-in frame's bundle already,
// so it is imported here as it is there.
import { confirmPendingSends, freeze } from '../../chat/outbox';
import type { InstallServices } from './update-handle';

export const installServices: InstallServices = {
  loadOutbox: async () => ({ freeze, confirmPendingSends }),
  relaunch: async () => (await import('../../shell/process')).relaunch(),
};
