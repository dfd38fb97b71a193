import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ReactionPicker } from './ReactionPicker';

const ANCHOR = { top: 300, bottom: 330, left: 100, width: 40 };

function renderPicker(current: string | null = null, startFull = false) {
  const onPick = vi.fn();
  const onClose = vi.fn();
  const opener = document.body.appendChild(document.createElement('button'));
  opener.focus();
  const view = render(<ReactionPicker anchor={ANCHOR} current={current} onPick={onPick} onClose={onClose} startFull={startFull} />);
  return { ...view, onPick, onClose, opener };
}

describe('ReactionPicker', () => {
  it('closed, renders nothing', () => {
    render(<ReactionPicker anchor={null} current={null} onPick={vi.fn()} onClose={vi.fn()} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('clicking the current reaction removes it, another replaces it; each closes', () => {
    const { onPick, onClose } = renderPicker('😂');
    const current = screen.getByRole('button', { name: 'Remove 😂' });
    expect(current.getAttribute('aria-pressed')).toBe('true');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'React 👍' }));
    fireEvent.click(current);
    fireEvent.click(screen.getByRole('button', { name: 'React ❤️' }));
    expect(onPick.mock.calls).toEqual([[null], ['❤️']]);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('"+" shows the 219 emoji in five sections', () => {
    renderPicker();
    fireEvent.click(screen.getByRole('button', { name: 'More reactions' }));
    const dialog = screen.getByRole('dialog', { name: 'React to message' });
    expect(dialog.querySelectorAll('section')).toHaveLength(5);
    expect(dialog.querySelectorAll('button')).toHaveLength(219);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'React 😀' }));
  });

  it('arrows move the focus and wrap; Escape closes and gives the focus back', () => {
    const { onClose, opener } = renderPicker();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'More reactions' }));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'React 👍' }));
    expect(fireEvent.keyDown(document.activeElement!, { key: 'Escape' })).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it.each([
    ['a press outside', () => fireEvent.mouseDown(document.body)],
    ['a resize', () => window.dispatchEvent(new Event('resize'))],
    ['the window losing focus', () => window.dispatchEvent(new Event('blur'))],
  ])('%s closes it', (_name, happen) => {
    const { onClose } = renderPicker();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'React 👍' }));
    expect(onClose).not.toHaveBeenCalled();
    act(happen);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
