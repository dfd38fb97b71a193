// Start at login, kept by the shell as a per-user entry.
import { invoke } from './core';

export async function enable(): Promise<void> {
  await invoke('plugin:autostart|enable');
}

export async function disable(): Promise<void> {
  await invoke('plugin:autostart|disable');
}

export async function isEnabled(): Promise<boolean> {
  return (await invoke<boolean>('plugin:autostart|is_enabled')) === true;
}
