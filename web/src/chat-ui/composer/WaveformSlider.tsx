// A voice note's bars; with a seek handler, a slider over them.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { resampleWaveform } from '../../chat/message-text';
import { classNames } from '../../foundation/format';

export const WAVEFORM_BARS = 40;
/** The lowest bar, so that silence still shows as a line. */
const MIN_BAR = 0.12;

export interface WaveformSliderProps {
  values: readonly number[];
  progress: number;
  onSeek?: (fraction: number) => void;
  onStep?: (direction: 1 | -1) => void;
  mine?: boolean;
  bars?: number;
  label?: string;
  valueText?: string;
  className?: string;
}

export function WaveformSlider({
  values,
  progress,
  onSeek,
  onStep,
  mine,
  bars = WAVEFORM_BARS,
  label,
  valueText,
  className,
}: WaveformSliderProps) {
  const captured = useRef(false);
  const heights = resampleWaveform(values, bars);
  const played = Math.round(progress * bars);

  const seekAt = (event: PointerEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    onSeek?.(rect.width === 0 ? 0 : (event.clientX - rect.left) / rect.width);
  };
  const slider = onSeek
    ? {
        role: 'slider' as const,
        tabIndex: 0,
        'aria-valuemin': 0,
        'aria-valuemax': 100,
        'aria-valuenow': Math.round(progress * 100),
        'aria-label': label,
        'aria-valuetext': valueText,
        onPointerDown(event: PointerEvent<HTMLDivElement>) {
          captured.current = true;
          event.currentTarget.setPointerCapture?.(event.pointerId);
          seekAt(event);
        },
        onPointerMove(event: PointerEvent<HTMLDivElement>) {
          if (captured.current) seekAt(event);
        },
        onPointerUp() {
          captured.current = false;
        },
        onPointerCancel() {
          captured.current = false;
        },
        onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
          if (!onStep || (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft')) return;
          event.preventDefault();
          onStep(event.key === 'ArrowRight' ? 1 : -1);
        },
      }
    : {};
  return (
    <div className={classNames('waveform', mine && 'waveform-mine', onSeek && 'waveform-seekable', className)} {...slider}>
      {heights.map((value, index) => (
        <span
          key={index}
          className={classNames('waveform-bar', index < played && 'waveform-bar-played')}
          style={{ height: `${Math.max(MIN_BAR, value) * 100}%` }}
        />
      ))}
    </div>
  );
}
