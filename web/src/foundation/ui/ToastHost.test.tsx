import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getToasts, toast } from '../toast';
import { ToastHost } from './ToastHost';

const messages = () => [...document.querySelectorAll('.ui-toast-message')].map((node) => node.textContent);

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.runAllTimers(); // every toast leaves, so the next test starts with none
    vi.useRealTimers();
  });

  it.each([
    ['error', 5_000, () => toast.error('E')],
    ['info', 5_000, () => toast.info('I')],
    ['info with an action', 8_000, () => toast.info('I', { action: { label: 'Undo', onClick() {} } })],
    ['success', 3_000, () => toast.success('S')],
    ['success with an action', 8_000, () => toast.success('S', { action: { label: 'Undo', onClick() {} } })],
  ])('%s stays %d ms', (_, duration, push) => {
    push();
    vi.advanceTimersByTime(duration - 1);
    expect(getToasts()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(getToasts()).toHaveLength(0);
  });

  it('shows in order with the newest last; a click on the middle one removes only it', () => {
    render(<ToastHost />);
    act(() => {
      toast.error('first');
      toast.info('second');
      toast.success('third');
    });
    expect(messages()).toEqual(['first', 'second', 'third']);
    expect(screen.getByRole('alert').textContent).toBe('first');
    fireEvent.click(screen.getByText('second'));
    expect(messages()).toEqual(['first', 'third']);
    // The timer of the dismissed toast still fires and touches nothing.
    act(() => vi.advanceTimersByTime(3_000));
    expect(messages()).toEqual(['first']);
  });

  it('an action runs once, removes its toast, and the click does not reach the toast', () => {
    const onClick = vi.fn();
    const toastClicks = vi.fn();
    render(<ToastHost />);
    act(() => {
      toast.info('Post hidden', { action: { label: 'Undo', onClick } });
      toast.info('Other');
    });
    // Past the page's root, a click that bubbled through the toast would arrive here.
    document.addEventListener('click', toastClicks);
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    document.removeEventListener('click', toastClicks);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(toastClicks).not.toHaveBeenCalled();
    expect(messages()).toEqual(['Other']);
  });

  it('numbers toasts one after another, and the host renders nothing once the list is empty', () => {
    const { container } = render(<ToastHost />);
    let ids: number[] = [];
    act(() => {
      ids = [toast.info('a'), toast.info('b')];
    });
    expect(ids[1]).toBe(ids[0]! + 1);
    act(() => vi.advanceTimersByTime(5_000));
    expect(document.body.querySelector('.ui-toast-layer')).toBeNull();
    expect(container.innerHTML).toBe('');
  });
});
