// A callback whose identity never changes and that always runs the newest
// function it was given: for handlers passed to memoised parts of the view
// (the header, the composer, the dialogs), so that a render of the view for
// an arrival does not render them again.
import { useCallback } from 'react';
import { useLatest } from '../../foundation/use-latest';

export function useStableCallback<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  const latest = useLatest(fn);
  return useCallback((...args: A) => latest.current(...args), [latest]);
}
