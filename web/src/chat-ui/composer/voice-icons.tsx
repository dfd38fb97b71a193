// The voice-note glyphs: play or pause, and the microphone.
import { iconProps } from '../../foundation/ui/icons';

export function PlayPauseIcon({ playing, className }: { playing: boolean; className?: string }) {
  return (
    <svg {...iconProps({ className })} fill="currentColor" stroke="none">
      {playing ? (
        <>
          <rect x="6.5" y="5" width="4" height="14" rx="1.3" />
          <rect x="13.5" y="5" width="4" height="14" rx="1.3" />
        </>
      ) : (
        <path d="M8 5.5v13a1 1 0 001.5.86l10.4-6.5a1 1 0 000-1.72L9.5 4.64A1 1 0 008 5.5z" />
      )}
    </svg>
  );
}

export function MicIcon({ className }: { className?: string }) {
  return (
    <svg {...iconProps({ className })}>
      <rect x="9" y="3.5" width="6" height="11" rx="3" />
      <path d="M5.5 11.5a6.5 6.5 0 0013 0" />
      <path d="M12 18v2.5" />
    </svg>
  );
}

export function TrashIcon({ className }: { className?: string }) {
  return (
    <svg {...iconProps({ className })}>
      <path d="M4.5 7h15" />
      <path d="M9.5 7V4.8h5V7" />
      <path d="M6.5 7l.9 12.2a1.5 1.5 0 001.5 1.3h6.2a1.5 1.5 0 001.5-1.3L17.5 7" />
    </svg>
  );
}
