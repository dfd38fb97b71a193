// Shell detection without loading any of the channel code: the bridge asks this
// first and only then imports the shell modules on demand.

function shellGlobal() {
  return typeof window === 'undefined' ? undefined : window.__BRINDLEMOOR_SHELL__;
}

/** True exactly when the page runs inside the desktop shell. */
export function isShell(): boolean {
  const shell = shellGlobal();
  return typeof shell === 'object' && shell !== null && typeof shell.ipc === 'string';
}

/** The operating system the shell reports ("linux", "windows", ...), or null in a browser. */
export function shellOs(): string | null {
  const os = shellGlobal()?.os;
  return typeof os === 'string' ? os : null;
}

/** Base address of the command channel, ending in "/". */
export function ipcBase(): string {
  const base = shellGlobal()?.ipc;
  if (typeof base !== 'string') throw 'not running inside the desktop shell';
  return base.endsWith('/') ? base : `${base}/`;
}
