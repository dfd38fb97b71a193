// What an install reaches beyond the updater: the page's outbox, for its pause
// and question, and the restart.
import type { InstallServices, OutboxGuard } from './update-handle';

export function installServices(outbox: OutboxGuard): InstallServices {
  return {
    loadOutbox: async () => outbox,
    relaunch: async () => (await import('../../shell/process')).relaunch(),
  };
}
