// The shell's desktop notifications.
import { invoke } from './core';

export interface NotificationOptions {
  title: string;
  body?: string;
}

export async function sendNotification(options: NotificationOptions): Promise<void> {
  await invoke('plugin:notification|notify', { options });
}
