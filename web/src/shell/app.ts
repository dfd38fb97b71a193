// The program's identity as the shell knows it.
import { invoke } from './core';

export const getName = (): Promise<string> => invoke<string>('plugin:app|name');
export const getVersion = (): Promise<string> => invoke<string>('plugin:app|version');
export const getIdentifier = (): Promise<string> => invoke<string>('plugin:app|identifier');
/** The shell is built with the program and carries its version. */
export const getShellVersion = (): Promise<string> => invoke<string>('plugin:app|shell_version');
