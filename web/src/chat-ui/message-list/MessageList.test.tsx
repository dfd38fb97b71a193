import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Message } from '../../foundation/schemas';
import { MessageList, type MessageListProps } from './MessageList';
import { blockKeyAt } from './row-blocks';
import { bubbleActions, msg, range } from './test-messages';

const callbacks = { nameOf: () => null, ...bubbleActions() };

// A window of the loaded list, as the conversation hands it to the list.
function props(loaded: readonly Message[], start: number, end: number, more: Partial<MessageListProps> = {}): MessageListProps {
  return {
    groupId: 7,
    myId: 1,
    groupName: 'Lounge',
    rows: loaded.slice(start, end + 1),
    leadBlockKey: blockKeyAt(loaded, start - 1),
    anyLoaded: true,
    firstUnreadId: null,
    highlightedId: null,
    callbacks,
    olderFetching: false,
    olderFailed: false,
    atFirstRow: start === 0,
    hasOlder: false,
    newerFetching: false,
    newerFailed: false,
    reachesEnd: end === loaded.length - 1,
    atLiveEdge: end === loaded.length - 1,
    empty: false,
    onRetryOlder: vi.fn(),
    onRetryNewer: vi.fn(),
    ...more,
  };
}

// Runs of two senders over three days (a message a minute from 2026-01-01).
const loaded = range(1, 5000).map((id) => msg(id, id % 7 < 4 ? 2 : 3));

describe('MessageList', () => {
  it('keeps the element of every row that stays and shows each change, as the window moves, rows arrive, older pages come in front and a message is edited', () => {
    const view = render(<MessageList {...props(loaded.slice(500, 4000), 3200, 3499)} />);
    const rowEls = () => new Map([...view.container.querySelectorAll('[id^="message-"]')].map((el) => [el.id, el]));
    let before = rowEls();
    const edited = loaded.slice(450, 4001).map((m) => (m.id === 3800 ? { ...m, content: 'Edited text' } : m));
    // Each step: the loaded list and the window after it.
    const steps: [string, readonly Message[], number, number, Partial<MessageListProps>][] = [
      ['an arrival, the oldest row leaving', loaded.slice(500, 4001), 3201, 3500, {}],
      ['the window 120 rows up', loaded.slice(500, 4001), 3081, 3380, {}],
      ['an older page in front', loaded.slice(450, 4001), 3131, 3430, {}],
      ['the highlight and the divider set', loaded.slice(450, 4001), 3131, 3430, { highlightedId: 3600, firstUnreadId: 3590 }],
      ['a message in the middle edited', edited, 3131, 3430, {}],
      ['the window 120 rows down', edited, 3251, 3550, {}],
    ];
    for (const [name, list, start, end, more] of steps) {
      view.rerender(<MessageList {...props(list, start, end, more)} />);
      const after = rowEls();
      const kept = [...after].filter(([id]) => before.has(id));
      expect(kept.length, name).toBeGreaterThan(150);
      for (const [id, el] of kept) expect(el, `${name}: ${id}`).toBe(before.get(id));
      // The rows in order, each once.
      expect([...after.keys()], name).toEqual(list.slice(start, end + 1).map((m) => `message-${m.id}`));
      // The highlight and the divider reach their rows inside the skipped blocks, and leave them again.
      const marked = more.highlightedId !== undefined;
      expect(view.container.querySelector('#message-3600')?.classList.contains('msg-row-highlighted') ?? false, name).toBe(marked);
      expect(view.container.querySelector('#unread-divider + #message-3590') !== null, name).toBe(marked);
      expect(view.container.querySelectorAll('.msg-row-highlighted, #unread-divider').length, name).toBe(marked ? 2 : 0);
      before = after;
    }
    expect(view.container.querySelector('#message-3800')!.textContent).toContain('Edited text');
  });
});
