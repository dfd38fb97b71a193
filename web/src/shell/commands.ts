// The program's own commands and their argument objects, as the channel
// contract lists them; the bridge sends nothing else without a "plugin:" prefix.

export interface UnreadGroup {
  id: number;
  name: string;
  unread: number;
}

export interface OwnCommandArgs {
  sync_tray: { count: number; groups: UnreadGroup[]; paused?: boolean | null };
  set_sends_pending: { pending: boolean };
  set_appearance: { mode: string };
  set_taskbar_badge: { png?: number[] | null };
  quit_app: Record<string, never>;
}

export type OwnCommand = keyof OwnCommandArgs;

export const OWN_COMMANDS: readonly OwnCommand[] = [
  'sync_tray',
  'set_sends_pending',
  'set_appearance',
  'set_taskbar_badge',
  'quit_app',
];
