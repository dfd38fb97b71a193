import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useDebouncedValue } from '../use-debounced-value';
import { ContextMenu, type MenuItem } from './ContextMenu';
import { SearchBox } from './SearchBox';

describe('ContextMenu keys', () => {
  const items = (onSelect = () => {}): MenuItem[] => [
    { label: 'Reply', onSelect },
    { label: 'Copy', onSelect, disabled: true },
    { label: 'All', onSelect, checked: true, separator: true },
    { label: 'Mentions', onSelect, checked: false },
  ];
  const focused = () => document.activeElement?.textContent;
  const press = (key: string) => fireEvent.keyDown(window, { key });

  it('moves over enabled items with wrapping, Home and End; a radio item keeps its check room', () => {
    render(<ContextMenu anchor={{ x: 10, y: 10 }} items={items()} onClose={() => {}} />);
    expect(focused()).toBe('Reply');
    press('ArrowDown');
    expect(focused()).toBe('All');
    press('ArrowDown');
    press('ArrowDown');
    expect(focused()).toBe('Reply');
    press('ArrowUp');
    expect(focused()).toBe('Mentions');
    press('Home');
    expect(focused()).toBe('Reply');
    press('End');
    expect(focused()).toBe('Mentions');

    const [all, mentions] = screen.getAllByRole('menuitemradio');
    expect([all?.getAttribute('aria-checked'), mentions?.getAttribute('aria-checked')]).toEqual(['true', 'false']);
    expect(mentions?.querySelector('svg')?.getAttribute('class')).toContain('ui-menu-check-off');
    expect(screen.getAllByRole('separator')).toHaveLength(1);
  });

  it('choosing an item closes, gives the focus back, then runs the item', () => {
    const order: string[] = [];
    function Page() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            opener
          </button>
          <ContextMenu
            anchor={open ? { x: 0, y: 0 } : null}
            items={[{ label: 'Reply', onSelect: () => order.push(`select, focus on ${document.activeElement?.textContent}`) }]}
            onClose={() => {
              order.push('close');
              setOpen(false);
            }}
          />
        </>
      );
    }
    render(<Page />);
    const opener = screen.getByRole('button', { name: 'opener' });
    opener.focus();
    fireEvent.click(opener);
    expect(focused()).toBe('Reply');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Reply' }));
    expect(order).toEqual(['close', 'select, focus on opener']);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('SearchBox', () => {
  function Box({ initial, onPageKey }: { initial: string; onPageKey: () => void }) {
    const [value, setValue] = useState(initial);
    return (
      <div onKeyDown={onPageKey}>
        <SearchBox value={value} onChange={setValue} placeholder="Search groups" />
      </div>
    );
  }

  it.each([
    ['with text clears it and keeps the key', 'abc', '', 0],
    ['empty lets the key reach the page', '', '', 1],
  ])('Escape %s', (_, initial, after, pageKeys) => {
    const onPageKey = vi.fn();
    render(<Box initial={initial} onPageKey={onPageKey} />);
    const input = screen.getByRole<HTMLInputElement>('textbox', { name: 'Search groups' });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(input.value).toBe(after);
    expect(onPageKey).toHaveBeenCalledTimes(pageKeys);
  });

  it('the clear button shows only with text', () => {
    render(<Box initial="x" onPageKey={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(screen.getByRole<HTMLInputElement>('textbox').value).toBe('');
    expect(screen.queryByRole('button', { name: 'Clear search' })).toBeNull();
  });
});

describe('useDebouncedValue', () => {
  it('keeps the old value while typing and takes the last one 300 ms after the last change', () => {
    vi.useFakeTimers();
    try {
      const { result, rerender } = renderHook(({ text }) => useDebouncedValue(text, 300), { initialProps: { text: 'a' } });
      expect(result.current).toBe('a');
      rerender({ text: 'ab' });
      act(() => vi.advanceTimersByTime(200));
      rerender({ text: 'abc' });
      act(() => vi.advanceTimersByTime(299));
      expect(result.current).toBe('a');
      act(() => vi.advanceTimersByTime(1));
      expect(result.current).toBe('abc');
    } finally {
      vi.useRealTimers();
    }
  });
});
