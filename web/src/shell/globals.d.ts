// Globals that cross the boundary between the page and the native shell.
export {};

declare global {
  interface Window {
    /** Injected by the shell before any page script runs; absent in a browser. */
    __BRINDLEMOOR_SHELL__?: Readonly<{ os: string; ipc: string }>;
    /** Installed by the event module; the shell calls `dispatch` to deliver events. */
    __BRINDLEMOOR_IPC__?: Readonly<{ dispatch(message: string): void }>;
  }
}
