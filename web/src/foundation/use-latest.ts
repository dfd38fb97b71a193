// The newest value of a prop for listeners that outlive a render. It is set while
// the render is committed, before the page can deliver another event, so a listener
// never acts on a render older than the one on screen (an effect after paint left
// a window in which a dropped file met the composer's state from before it loaded).
import { useLayoutEffect, useRef, type RefObject } from 'react';

export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
