// The content of a voice-note bubble, driven by the page's one voice player.
import { useState, type ReactNode } from 'react';
import { formatDuration } from '../../chat/message-text';
import { cycleVoiceRate, seekVoiceNote, toggleVoiceNote, useVoicePlayer } from '../../chat/voice/player';
import { classNames } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { MicIcon, PlayPauseIcon } from './voice-icons';
import { WaveformSlider } from './WaveformSlider';
import './voice.css';

export const VOICE_STEP_MS = 5_000;

export interface VoiceNoteBubbleProps {
  message: Message;
  groupId: number;
  mine: boolean;
  meta: ReactNode;
}

function seconds(ms: number): string {
  const whole = Math.round(ms / 1000);
  return `${whole} ${whole === 1 ? 'second' : 'seconds'}`;
}

export function VoiceNoteBubble({ message, groupId, mine, meta }: VoiceNoteBubbleProps) {
  const player = useVoicePlayer(message.id);
  const [transcriptOpen, setTranscriptOpen] = useState(false);
  const current = player.id === message.id;
  const duration = current && player.durationMs > 0 ? player.durationMs : (message.duration_ms ?? 0);
  const position = current ? player.positionMs : 0;
  const progress = current && duration > 0 ? Math.min(1, position / duration) : 0;
  const playable = !!message.media_url;
  const sender = mine ? 'you' : message.user.name?.split(' ')[0] || 'a member';
  const spinning = current && player.loading && !player.playing;

  const step = (direction: 1 | -1) => {
    if (duration === 0) return;
    const target = Math.max(0, position + direction * VOICE_STEP_MS);
    seekVoiceNote(message, groupId, target / duration);
  };
  const clock = current && (player.playing || player.positionMs > 0) ? formatDuration(position) : formatDuration(duration) || '0:00';

  return (
    <div className={classNames('voice-note', mine && 'voice-note-mine')}>
      <div role="group" aria-label={`Voice note from ${sender}, ${seconds(duration)}`} className="voice-note-main">
        {!mine && (
          <span className="voice-note-avatar">
            <Avatar src={message.user.profile_image_url} name={message.user.name} size="md" />
            <span className="voice-note-avatar-badge" aria-hidden="true">
              <MicIcon className="voice-note-avatar-mic" />
            </span>
          </span>
        )}
        <button
          type="button"
          className={classNames('voice-play', mine ? 'voice-play-mine' : 'voice-play-other')}
          disabled={!playable}
          aria-label={current && player.playing ? 'Pause voice note' : 'Play voice note'}
          onClick={() => toggleVoiceNote(message, groupId)}
        >
          {spinning ? (
            <span className="voice-spinner animate-spin" aria-hidden="true" />
          ) : (
            <PlayPauseIcon playing={current && player.playing} className="voice-play-glyph" />
          )}
        </button>
        <div className="voice-note-body">
          <WaveformSlider
            values={message.waveform ?? []}
            progress={progress}
            mine={mine}
            onSeek={playable ? (fraction) => seekVoiceNote(message, groupId, fraction) : undefined}
            onStep={playable ? step : undefined}
            label="Seek voice note"
            valueText={`${formatDuration(position) || '0:00'} of ${formatDuration(duration) || '0:00'}`}
          />
          <div className="voice-note-under">
            <span className="voice-note-clock">{clock}</span>
            {current && (
              <button
                type="button"
                className="voice-rate"
                aria-label={`Playback speed ${player.rate}×`}
                title="Playback speed"
                onClick={cycleVoiceRate}
              >
                {player.rate}×
              </button>
            )}
            <span className="voice-note-meta">{meta}</span>
          </div>
        </div>
      </div>
      {message.transcript && (
        <div className="voice-transcript">
          <button
            type="button"
            className="voice-transcript-toggle"
            aria-expanded={transcriptOpen}
            onClick={() => setTranscriptOpen((open) => !open)}
          >
            Transcript {transcriptOpen ? '▴' : '▾'}
          </button>
          <p className={classNames('voice-transcript-text selectable', !transcriptOpen && 'voice-transcript-closed')}>
            {message.transcript}
          </p>
        </div>
      )}
    </div>
  );
}
