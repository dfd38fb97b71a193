// The shell's file service. It writes only a path picked in the save dialog during
// this run; every other path is refused with the shell's error text.
import { invoke } from './core';

export interface WriteFileOptions {
  /** Not offered: a picked file is always written whole. */
  append?: false;
}

/** Writes the whole file at once; the old file is replaced only once the new one is complete. */
export async function writeFile(path: string, data: Uint8Array, options: WriteFileOptions = {}): Promise<void> {
  await invoke('plugin:fs|write_file', data, { args: { path, options } });
}

export interface OpenOptions {
  write: true;
  create?: boolean;
  truncate?: boolean;
}

/** A file written in pieces. It replaces the old file when closed. */
export class FileHandle {
  constructor(readonly rid: number) {}

  /** Appends the bytes; resolves to how many were written. */
  async write(data: Uint8Array): Promise<number> {
    return await invoke<number>('plugin:fs|write', data, { args: { rid: this.rid } });
  }

  async close(): Promise<void> {
    await invoke('plugin:resources|close', { rid: this.rid });
  }
}

export async function open(path: string, options: OpenOptions = { write: true, create: true, truncate: true }): Promise<FileHandle> {
  return new FileHandle(await invoke<number>('plugin:fs|open', { path, options }));
}
