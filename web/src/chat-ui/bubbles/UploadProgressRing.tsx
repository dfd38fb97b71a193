// A ring over pending media: the share uploaded, or a spinning arc while the
// upload reports no progress.
import { classNames } from '../../foundation/format';

const RADIUS = 18;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;
/** The share of the ring drawn while the progress is unknown. */
const UNKNOWN_SHARE = 0.3;

export interface UploadProgressRingProps {
  value: number | null;
}

export function UploadProgressRing({ value }: UploadProgressRingProps) {
  const known = value !== null;
  const share = known ? Math.min(1, Math.max(0, value)) : UNKNOWN_SHARE;
  return (
    <span
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(share * 100) : undefined}
      aria-label="Upload progress"
      className="upload-ring"
    >
      <svg viewBox="0 0 44 44" className={classNames('upload-ring-svg', !known && 'animate-spin')} aria-hidden="true">
        <circle cx="22" cy="22" r="22" className="upload-ring-disc" />
        <circle cx="22" cy="22" r={RADIUS} className="upload-ring-track" />
        <circle
          cx="22"
          cy="22"
          r={RADIUS}
          className="upload-ring-arc"
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - share)}
          transform="rotate(-90 22 22)"
        />
      </svg>
    </span>
  );
}
