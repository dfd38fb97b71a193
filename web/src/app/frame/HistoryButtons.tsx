// Back and forward through the app's own history, with the platform's keys and
// the mouse's side buttons.
import { useRouter, useRouterState } from '@tanstack/react-router';
import { useEffect } from 'react';
import { ChevronLeftIcon, ChevronRightIcon } from '../../foundation/ui/icons';
import { isMacPlatform } from './nav-items';

const MOUSE_BACK = 3;
const MOUSE_FORWARD = 4;

function inEditableField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, [contenteditable="true"]') !== null;
}

/** -1 for back, 1 for forward, 0 for any other key. */
export function historyKeyStep(event: KeyboardEvent, mac: boolean): -1 | 0 | 1 {
  if (mac) {
    if (!event.metaKey || event.shiftKey) return 0;
    return event.key === '[' ? -1 : event.key === ']' ? 1 : 0;
  }
  if (!event.altKey || inEditableField(event.target)) return 0;
  return event.key === 'ArrowLeft' ? -1 : event.key === 'ArrowRight' ? 1 : 0;
}

export function HistoryButtons({ disabled }: { disabled: boolean }) {
  const router = useRouter();
  const mac = isMacPlatform();
  // Asked again whenever the address changes.
  useRouterState({ select: (state) => state.location.href });
  const canGoBack = router.history.canGoBack();

  useEffect(() => {
    if (disabled) return;
    const go = (step: -1 | 1) => (step < 0 ? router.history.back() : router.history.forward());
    const onKeyDown = (event: KeyboardEvent) => {
      const step = historyKeyStep(event, mac);
      if (step === 0) return;
      event.preventDefault();
      go(step);
    };
    const onMouseUp = (event: MouseEvent) => {
      if (event.button !== MOUSE_BACK && event.button !== MOUSE_FORWARD) return;
      event.preventDefault();
      go(event.button === MOUSE_BACK ? -1 : 1);
    };
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('mouseup', onMouseUp);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('mouseup', onMouseUp);
    };
  }, [disabled, mac, router]);

  return (
    <div className="frame-history">
      <button
        type="button"
        className="frame-history-button"
        aria-label="Back"
        title={`Back (${mac ? '⌘[' : 'Alt+←'})`}
        disabled={disabled || !canGoBack}
        onClick={() => router.history.back()}
      >
        <ChevronLeftIcon className="frame-history-icon" />
      </button>
      <button
        type="button"
        className="frame-history-button"
        aria-label="Forward"
        title={`Forward (${mac ? '⌘]' : 'Alt+→'})`}
        disabled={disabled}
        onClick={() => router.history.forward()}
      >
        <ChevronRightIcon className="frame-history-icon" />
      </button>
    </div>
  );
}
