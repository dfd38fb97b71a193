// Listeners registered from effects: the registration is asynchronous, so the
// effect may be cleaned up before it finishes. The handle returned here undoes
// the listener whenever it arrives, at once if its owner is already gone.

export type UnlistenFn = () => void;

export function ownListener(pending: Promise<UnlistenFn>): UnlistenFn {
  let stopped = false;
  let unlisten: UnlistenFn | null = null;
  pending.then(
    (fn) => {
      if (stopped) fn();
      else unlisten = fn;
    },
    () => {
      // Registration failed: there is nothing to undo.
    },
  );
  return () => {
    if (stopped) return;
    stopped = true;
    const fn = unlisten;
    unlisten = null;
    fn?.();
  };
}
