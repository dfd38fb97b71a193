// Asking the shell's updater whether a newer build is offered.
import { isDesktop } from '../../foundation/platform';
import type { ShellUpdate } from './update-handle';

/** The offered update, or null when the program is current (always null in a browser). */
export async function checkForUpdate(): Promise<ShellUpdate | null> {
  if (!isDesktop) return null;
  const { check } = await import('../../shell/updater');
  return check();
}
