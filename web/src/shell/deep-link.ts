// Links of the program's own scheme: the one it was started with, and those that
// later starts hand over while it runs.
import { invoke } from './core';
import { listen, SHELL_EVENTS } from './event';
import type { UnlistenFn } from './owned';

/** The start link (or the last one handed over) as a one-element list, or null. */
export async function getCurrent(): Promise<string[] | null> {
  const links = await invoke<unknown>('plugin:deep-link|get_current');
  if (!Array.isArray(links)) return null;
  return links.filter((link): link is string => typeof link === 'string');
}

export function onOpenUrl(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>(SHELL_EVENTS.deepLink, (message) =>
    handler(Array.isArray(message.payload) ? message.payload : []),
  );
}
