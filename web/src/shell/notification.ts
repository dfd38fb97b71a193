// The shell's desktop notifications. Permission is the desktop's: "granted" while
// a notification server answers, "denied" otherwise. A click on a notification
// brings the window forward.
import { invoke } from './core';

export interface NotificationOptions {
  title: string;
  body?: string;
  /** An icon name of the desktop's theme, or a file path. */
  icon?: string;
}

export type Permission = 'granted' | 'denied';

export async function sendNotification(options: NotificationOptions): Promise<void> {
  await invoke('plugin:notification|notify', { options });
}

export async function isPermissionGranted(): Promise<boolean> {
  return (await invoke<boolean>('plugin:notification|is_permission_granted')) === true;
}

export async function requestPermission(): Promise<Permission> {
  return invoke<Permission>('plugin:notification|request_permission');
}
