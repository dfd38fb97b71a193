// Every operation that works differently inside the desktop shell and in an
// ordinary browser. The shell's script modules are imported on first use, so a
// browser never loads them.
import type { OwnCommand, OwnCommandArgs, UnreadGroup } from '../shell/commands';
import { isShell } from '../shell/detect';
import type { UnlistenFn } from '../shell/owned';
import { MIC_SETTINGS_URLS } from './config';
import { createBadgeLoop, renderTaskbarBadge, toCount } from './taskbar-badge';
import { safeExternalUrl } from './url-safety';

export type { UnreadGroup } from '../shell/commands';

export type NotificationPermissionState = NotificationPermission | 'unsupported' | 'system';

export const isDesktop: boolean = typeof window !== 'undefined' && isShell();
export const IS_WINDOWS: boolean =
  typeof navigator !== 'undefined' && /win/i.test(navigator.platform ?? '');
export const appPlatform: 'desktop' | 'web' = isDesktop ? 'desktop' : 'web';

const noop: UnlistenFn = () => {};

let httpModule: Promise<typeof import('../shell/http')> | null = null;

function core() {
  return import('../shell/core');
}

async function invoke<K extends OwnCommand>(cmd: K, args: OwnCommandArgs[K]): Promise<unknown> {
  return (await core()).invoke(cmd, args);
}

export async function platformFetch(url: string | URL, init?: RequestInit): Promise<Response> {
  if (!isDesktop) return globalThis.fetch(url, init);
  httpModule ??= import('../shell/http').catch((error: unknown) => {
    httpModule = null; // a failed load is tried again on the next call
    throw error;
  });
  return (await httpModule).fetch(url, init);
}

export async function openExternal(url: string): Promise<void> {
  const safe = safeExternalUrl(url);
  if (!safe) return;
  if (isDesktop) {
    await (await import('../shell/opener')).openUrl(safe);
    return;
  }
  window.open(safe, '_blank', 'noopener,noreferrer');
}

function browserNotifications(): typeof Notification | null {
  return typeof Notification === 'undefined' ? null : Notification;
}

export async function getNotificationPermission(): Promise<NotificationPermissionState> {
  if (isDesktop) return 'system';
  try {
    return browserNotifications()?.permission ?? 'unsupported';
  } catch {
    return 'unsupported';
  }
}

export async function requestNotificationPermission(): Promise<NotificationPermissionState> {
  if (isDesktop) return 'system';
  try {
    const api = browserNotifications();
    return api ? await api.requestPermission() : 'unsupported';
  } catch {
    return 'unsupported';
  }
}

export async function showDesktopNotification(title: string, body: string): Promise<void> {
  try {
    if (isDesktop) {
      await (await import('../shell/notification')).sendNotification({ title, body });
      return;
    }
    let permission = await getNotificationPermission();
    if (permission === 'default') permission = await requestNotificationPermission();
    const api = browserNotifications();
    if (permission === 'granted' && api) new api(title, { body });
  } catch {
    // A notification that cannot be shown is not worth an error for the member.
  }
}

const badgeLoop = createBadgeLoop((n) => renderTaskbarBadge(n, (args) => invoke('set_taskbar_badge', args)));

export async function setTaskbarBadge(count: number): Promise<void> {
  if (!isDesktop || !IS_WINDOWS) return;
  await badgeLoop(count);
}

export async function syncTray(count: number, groups: UnreadGroup[], paused = false): Promise<void> {
  if (!isDesktop) return;
  setTaskbarBadge(count).catch(() => {});
  // The shell refuses counts outside its unsigned 32-bit range, which would
  // leave the tray stale: every count is sent as a whole number within it.
  const safeGroups = groups.map((group) => ({ ...group, unread: toCount(group.unread) }));
  try {
    await invoke('sync_tray', { count: toCount(count), groups: safeGroups, paused });
  } catch {
    // The tray keeps its previous state; the next sync tries again.
  }
}

async function listenTo<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  if (!isDesktop) return noop;
  try {
    const { listen } = await import('../shell/event');
    return await listen<T>(event, (message) => handler(message.payload));
  } catch {
    return noop;
  }
}

export function onPauseAlerts(handler: (hours: number) => void): Promise<UnlistenFn> {
  return listenTo<number>('pause-alerts', handler);
}

export function onOpenChat(handler: (groupId: number) => void): Promise<UnlistenFn> {
  return listenTo<number>('open-chat', handler);
}

export function onQuitRequested(handler: () => void): Promise<UnlistenFn> {
  return listenTo<null>('quit-requested', () => handler());
}

export async function getAutostart(): Promise<boolean | null> {
  if (!isDesktop) return null;
  try {
    return await (await import('../shell/autostart')).isEnabled();
  } catch {
    return null;
  }
}

export async function setAutostart(enabled: boolean): Promise<boolean> {
  if (!isDesktop) return false;
  const autostart = await import('../shell/autostart');
  await (enabled ? autostart.enable() : autostart.disable());
  return enabled;
}

export async function setSendsPending(pending: boolean): Promise<void> {
  if (!isDesktop) return;
  try {
    await invoke('set_sends_pending', { pending });
  } catch {
    // Only the quit guard reads it; the next change sends it again.
  }
}

export async function quitApp(): Promise<void> {
  if (!isDesktop) return;
  await invoke('quit_app', {});
}

export async function openMicrophoneSettings(): Promise<void> {
  if (!isDesktop) return;
  const mac = /mac/i.test(navigator.userAgent);
  await (await import('../shell/opener')).openUrl(mac ? MIC_SETTINGS_URLS.macos : MIC_SETTINGS_URLS.windows);
}
