// The program's own process: end it, or start it again in place (after an update,
// the new program starts).
import { invoke } from './core';

export async function exit(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code });
}

export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart');
}
