import { act, fireEvent, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../../foundation/schemas';
import { msg, range } from '../message-list/test-messages';
import { useMessageWindow, type PagedMessages } from '../message-list/use-message-window';
import { matchCounter } from './search';
import { useConversationSearch } from './use-conversation-search';

const MY_ID = 1;

const query: PagedMessages = {
  isPending: false,
  hasPreviousPage: false,
  hasNextPage: false,
  isFetchingPreviousPage: false,
  isFetchingNextPage: false,
  isFetchPreviousPageError: false,
  isFetchNextPageError: false,
  fetchPreviousPage: () => Promise.resolve(),
  fetchNextPage: () => Promise.resolve(),
};
const divider = { count: 0, fresh: true };

interface Props {
  messages: readonly Message[];
  searchOpen: boolean;
  /** Called at the top of every render pass. */
  onPass: () => void;
}

// The window and the in-chat search, put together as the conversation puts them.
function Conversation({ messages, searchOpen, onPass }: Props) {
  onPass();
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const w = useMessageWindow({
    groupId: 7,
    myId: MY_ID,
    messages,
    query,
    divider,
    firstUnreadId: null,
    targetMessageId: null,
    outboxCount: 0,
    searchOpen,
    scrollerRef,
    contentRef,
  });
  const search = useConversationSearch({
    messages,
    dividerKey: 'fresh',
    scrollToMessage: w.scrollToMessage,
    setHighlightedId: w.setHighlightedId,
    markInteracted: w.markInteracted,
    open: searchOpen,
    setOpen: () => {},
  });
  return (
    <div ref={scrollerRef}>
      <input aria-label="Search messages" value={search.text} onChange={(e) => search.setText(e.target.value)} />
      <output>{matchCounter(search.text, search.matches.length, search.index)}</output>
      <div ref={contentRef}>
        {w.rows.map((m) => (
          <div key={m.id} id={`message-${m.id}`} />
        ))}
      </div>
    </div>
  );
}

const loaded = (count: number) => range(1, count).map((id) => msg(id, 2));
const rowIds = (container: HTMLElement) => [...container.querySelectorAll('[id^="message-"]')].map((el) => Number(el.id.slice(8)));

beforeEach(() => {
  // jsdom lays nothing out and has no scrolling of its own.
  Element.prototype.scrollTo = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
});
afterEach(() => {
  // @ts-expect-error put back as jsdom has them: absent
  delete Element.prototype.scrollTo;
  // @ts-expect-error as above
  delete Element.prototype.scrollIntoView;
});

describe('a message arriving in an open conversation', () => {
  it.each<[string, boolean, string, Message, number[], string]>([
    // The window is full: the oldest row leaves as the new one comes in below.
    ['at the bottom, from another member', false, '', msg(301, 2), [2, 301], ''],
    // The search showed a match further up: the rows stay, the match stays current.
    ['while a search match is shown, the member’s own and matching', true, 'Message 29', msg(301, MY_ID, { content: 'Message 29 again' }), [1, 300], '2 of 12'],
  ])('%s renders the conversation once', (_name, searchOpen, text, arrival, [first, last], counter) => {
    const onPass = vi.fn();
    const view = render(<Conversation messages={loaded(120)} searchOpen={searchOpen} onPass={onPass} />);
    // 180 more at once: the window holds them all, 300 rows.
    view.rerender(<Conversation messages={loaded(300)} searchOpen={searchOpen} onPass={onPass} />);
    if (text) fireEvent.change(view.getByLabelText('Search messages'), { target: { value: text } });
    expect(rowIds(view.container)).toEqual(range(1, 300));

    onPass.mockClear();
    act(() => view.rerender(<Conversation messages={[...loaded(300), arrival]} searchOpen={searchOpen} onPass={onPass} />));
    expect(onPass).toHaveBeenCalledTimes(1);
    const rows = rowIds(view.container);
    expect([rows.length, rows[0], rows.at(-1)]).toEqual([300, first, last]);
    expect(view.container.querySelector('output')!.textContent).toBe(counter);
  });
});
