// What an install reaches beyond the updater: the outbox, loaded only when an
// install begins, and the restart.
import type { InstallServices } from './update-handle';

export const installServices: InstallServices = {
  loadOutbox: () => import('../../chat/outbox'),
  relaunch: async () => (await import('../../shell/process')).relaunch(),
};
