// The shell's save dialog. The path the member picks is the only one the shell's
// file service will write, for the rest of this run.
import { invoke } from './core';

export interface DialogFilter {
  name: string;
  /** Extensions without the dot, such as "png". */
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  /** A file name to suggest, or a whole path whose folder opens with its name suggested. */
  defaultPath?: string;
  filters?: DialogFilter[];
  canCreateDirectories?: boolean;
}

/** Resolves to the chosen absolute path, or null when the member cancels. */
export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  const path = await invoke<string | null>('plugin:dialog|save', { options });
  return typeof path === 'string' ? path : null;
}
