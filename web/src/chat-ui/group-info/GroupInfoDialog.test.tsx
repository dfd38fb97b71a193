import { fireEvent, render, screen } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { group } from '../../chat/testing/chat-fixtures';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { GroupInfoDialog, createdOnText } from './GroupInfoDialog';

beforeAll(installDialogMethods);

describe('GroupInfoDialog', () => {
  it.each([
    ['2024-03-05T12:00:00Z', 'Created on 5 March 2024'],
    ['not a date', null],
    [null, null],
  ])('created %j', (date, text) => {
    expect(createdOnText(date)).toBe(text);
  });

  it('without description or valid date: picture, name, choices; the level "none" checks "Off"', () => {
    const onLevel = vi.fn();
    render(
      <GroupInfoDialog
        group={group(3, { name: 'Leeds dinners', created_at: 'soon' })}
        open
        onClose={vi.fn()}
        level="none"
        onLevel={onLevel}
        mutedHere={false}
        onUnmuteHere={vi.fn()}
      />,
    );
    expect(screen.getByRole('heading', { name: 'Leeds dinners' })).toBeTruthy();
    expect(screen.queryByText(/Created on/)).toBeNull();
    const radios = screen.getAllByRole('radio');
    expect(radios.map((r) => [r.textContent, r.getAttribute('aria-checked')])).toEqual([
      ['All messagesMentions and the daily chat digest', 'false'],
      ['Mentions onlyOnly when someone @mentions you', 'false'],
      ['OffNo notifications from this group', 'true'],
    ]);
    fireEvent.click(radios[2]!);
    fireEvent.click(radios[1]!);
    expect(onLevel.mock.calls).toEqual([['none'], ['mentions']]);
    expect(screen.queryByRole('button', { name: 'Unmute alerts on this computer' })).toBeNull();
  });

  it('offers unmuting only while muted here', () => {
    const onUnmuteHere = vi.fn();
    const onClose = vi.fn();
    render(
      <GroupInfoDialog
        group={group(3, { description: 'Dinners\nmonthly', created_at: '2024-03-05T12:00:00Z' })}
        open
        onClose={onClose}
        level="all"
        onLevel={vi.fn()}
        mutedHere
        onUnmuteHere={onUnmuteHere}
      />,
    );
    expect(screen.getByText('Created on 5 March 2024')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Unmute alerts on this computer' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onUnmuteHere).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalled();
  });
});
