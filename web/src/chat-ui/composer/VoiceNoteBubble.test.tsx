import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { message } from '../../chat/testing/chat-fixtures';
import { IDLE_VOICE_STATE } from '../../chat/voice/player';
import { VoiceNoteBubble } from './VoiceNoteBubble';

const player = vi.hoisted(() => ({ seek: vi.fn(), toggle: vi.fn(), state: null as unknown }));
vi.mock('../../chat/voice/player', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../chat/voice/player')>();
  return {
    ...real,
    seekVoiceNote: player.seek,
    toggleVoiceNote: player.toggle,
    useVoicePlayer: () => player.state ?? real.IDLE_VOICE_STATE,
  };
});

const note = (fields: Record<string, unknown> = {}) =>
  message(3, { type: 'audio', content: null, user: { id: 4, name: 'Ann Lee' }, duration_ms: 3_000, waveform: [50], ...fields });

describe('VoiceNoteBubble', () => {
  it('names the note; ArrowRight on a 3 s note from the start seeks past its end', () => {
    player.state = null;
    const m = note({ media_url: 'https://cdn.test/n.m4a' });
    render(<VoiceNoteBubble message={m} groupId={1} mine={false} meta={null} />);
    expect(screen.getByRole('group', { name: 'Voice note from Ann, 3 seconds' })).toBeTruthy();
    const slider = screen.getByRole('slider', { name: 'Seek voice note' });
    expect(slider.getAttribute('aria-valuetext')).toBe('0:00 of 0:03');
    fireEvent.keyDown(slider, { key: 'ArrowRight' });
    expect(player.seek).toHaveBeenCalledWith(m, 1, 5_000 / 3_000);
    fireEvent.click(screen.getByRole('button', { name: 'Play voice note' }));
    expect(player.toggle).toHaveBeenCalledWith(m, 1);
  });

  it('without media: no slider to focus, the play button disabled', () => {
    player.state = null;
    render(<VoiceNoteBubble message={note({ media_url: null })} groupId={1} mine meta={null} />);
    expect(screen.queryByRole('slider')).toBeNull();
    expect((screen.getByRole('button', { name: 'Play voice note' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('group', { name: 'Voice note from you, 3 seconds' })).toBeTruthy();
  });

  it('while current and playing: pause label, position, speed button', () => {
    player.state = { ...IDLE_VOICE_STATE, id: 3, playing: true, positionMs: 1_000, durationMs: 4_000, rate: 1.5 };
    render(<VoiceNoteBubble message={note({ media_url: 'https://cdn.test/n.m4a' })} groupId={1} mine meta={null} />);
    expect(screen.getByRole('button', { name: 'Pause voice note' })).toBeTruthy();
    expect(screen.getByRole('slider').getAttribute('aria-valuenow')).toBe('25');
    expect(screen.getByText('0:01')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Playback speed 1.5×' }).textContent).toBe('1.5×');
  });
});
