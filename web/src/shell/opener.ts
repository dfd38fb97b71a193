// The shell's URL opener: hands an address to the system's default handler.
// The shell admits only the addresses its capability scope allows.
import { invoke } from './core';

export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}
