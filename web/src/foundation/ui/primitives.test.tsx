import { fireEvent, render, screen } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { installDialogMethods } from '../testing/dialog';
import { Avatar } from './Avatar';
import { Button } from './Button';
import { ConfirmDialog } from './ConfirmDialog';
import { CountBadge } from './CountBadge';

beforeAll(installDialogMethods);

describe('CountBadge', () => {
  it.each([
    [0, null],
    [undefined, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
  ])('%s shows %s', (count, text) => {
    const { container } = render(<CountBadge count={count} />);
    expect(container.textContent || null).toBe(text);
  });
});

describe('Avatar', () => {
  it.each([
    ['Ada Mary Lovelace', 'AM'],
    ['', '?'],
    [null, '?'],
  ])('without a picture, %s shows %s hidden from assistive technology', (name, text) => {
    const { container } = render(<Avatar name={name} />);
    const box = container.firstElementChild!;
    expect(box.textContent).toBe(text);
    expect(box.getAttribute('aria-hidden')).toBe('true');
  });

  it('with a picture shows it named, not draggable', () => {
    render(<Avatar src="https://example.test/a.png" name="Ada" size="xl" />);
    const image = screen.getByRole('img', { name: 'Ada' });
    expect([image.getAttribute('draggable'), image.getAttribute('width')]).toEqual(['false', '96']);
  });
});

describe('Button', () => {
  it('while loading cannot be clicked and shows the spinner before its label', () => {
    const onClick = vi.fn();
    render(
      <Button loading onClick={onClick}>
        Save
      </Button>,
    );
    const button = screen.getByRole('button', { name: /Save/ });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button).toHaveProperty('disabled', true);
    expect(button.firstElementChild?.getAttribute('aria-label')).toBe('Loading');
  });
});

describe('ConfirmDialog', () => {
  it('while loading reads "Working…" and ignores the confirm button; Cancel still closes', () => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    render(<ConfirmDialog open loading title="Leave group?" onClose={onClose} onConfirm={onConfirm} confirmLabel="Leave" />);
    expect(screen.getByRole('dialog', { name: 'Leave group?' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Working…' }));
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
