// Which conversation is on screen and whether it shows its newest message.
// Plain mutable state read by the live sync when a message arrives: nobody
// re-renders when it changes.

export interface ActiveChat {
  /** The group whose conversation is mounted, or null. */
  groupId: number | null;
  /** Whether that conversation is scrolled to its latest message. */
  atBottom: boolean;
}

export const activeChat: ActiveChat = { groupId: null, atBottom: true };
