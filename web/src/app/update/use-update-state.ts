// The state one holder of update handles shows: the handle, and what its
// install reports.
import { useCallback, useMemo, useState } from 'react';
import { useOutboxActions } from '../../chat/outbox';
import { installServices } from './install-services';
import { createUpdateHandle, type ShellUpdate, type UpdateCallbacks, type UpdateHandle } from './update-handle';

export interface UpdateState {
  update: UpdateHandle | null;
  installing: boolean;
  progress: number | null;
  error: string | null;
}

export function useUpdateState() {
  const [update, setUpdate] = useState<UpdateHandle | null>(null);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const outbox = useOutboxActions();

  const callbacks: UpdateCallbacks = useMemo(
    () => ({ installing: setInstalling, progress: setProgress, error: setError }),
    [],
  );

  /** A new handle, with fresh flags, replaces the previous one. */
  const offer = useCallback(
    (found: ShellUpdate) => {
      setUpdate(createUpdateHandle(found, callbacks, installServices(outbox)));
    },
    [callbacks, outbox],
  );

  return { update, installing, progress, error, offer, setUpdate, setError };
}
