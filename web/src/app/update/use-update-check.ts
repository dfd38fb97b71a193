// The About page's update check, started by the member.
import { useCallback, useState } from 'react';
import { isDesktop } from '../../foundation/platform';
import { checkForUpdate } from './check';
import { failureText } from './update-handle';
import { useUpdateState } from './use-update-state';

export type UpdateCheckStatus = 'idle' | 'checking' | 'current' | 'available' | 'error';

export function useUpdateCheck() {
  const { update, installing, progress, error, offer, setUpdate, setError } = useUpdateState();
  const [status, setStatus] = useState<UpdateCheckStatus>('idle');

  const check = useCallback(async () => {
    if (!isDesktop) return;
    setStatus('checking');
    setError(null);
    try {
      const found = await checkForUpdate();
      if (found) {
        offer(found);
        setStatus('available');
      } else {
        setUpdate(null);
        setStatus('current');
      }
    } catch (failure) {
      // The previous update, if any, stays offered.
      setError(failureText(failure));
      setStatus('error');
    }
  }, [offer, setUpdate, setError]);

  return { status, update, installing, progress, error, check };
}
