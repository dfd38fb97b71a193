// The separator between the group list and the conversation: drag, double-click
// to reset, arrow keys, Home and End.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { clampPaneWidth, DEFAULT_PANE_WIDTH, MAX_PANE_WIDTH, MIN_PANE_WIDTH } from './pane-width';

const STEP = 16;
const SHIFT_STEP = 48;

export function ResizeHandle({ width, onWidth }: { width: number; onWidth: (width: number) => void }) {
  const drag = useRef<{ startX: number; startW: number } | null>(null);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? SHIFT_STEP : STEP;
    const next =
      event.key === 'ArrowLeft'
        ? width - step
        : event.key === 'ArrowRight'
          ? width + step
          : event.key === 'Home'
            ? MIN_PANE_WIDTH
            : event.key === 'End'
              ? MAX_PANE_WIDTH
              : null;
    if (next === null) return;
    event.preventDefault();
    onWidth(clampPaneWidth(next));
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize group list"
      aria-valuemin={MIN_PANE_WIDTH}
      aria-valuemax={MAX_PANE_WIDTH}
      aria-valuenow={width}
      tabIndex={0}
      title="Drag to resize · double-click to reset"
      className="chat-resize-handle"
      onPointerDown={(event: PointerEvent<HTMLDivElement>) => {
        drag.current = { startX: event.clientX, startW: width };
        event.currentTarget.setPointerCapture?.(event.pointerId);
      }}
      onPointerMove={(event) => {
        if (drag.current) onWidth(clampPaneWidth(drag.current.startW + event.clientX - drag.current.startX));
      }}
      onPointerUp={() => (drag.current = null)}
      onPointerCancel={() => (drag.current = null)}
      onDoubleClick={() => onWidth(DEFAULT_PANE_WIDTH)}
      onKeyDown={onKeyDown}
    />
  );
}
