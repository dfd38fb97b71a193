import { act, fireEvent, render } from '@testing-library/react';
import { useEffect, useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../../foundation/schemas';
import { msg, range } from './test-messages';
import { useMessageWindow, type PagedMessages } from './use-message-window';

// jsdom lays nothing out: every scroll event finds the scroller at its top and bottom at once.
function Conversation({ messages, query }: { messages: readonly Message[]; query: PagedMessages }) {
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const w = useMessageWindow({
    groupId: 7,
    myId: 1,
    messages,
    query,
    divider: { count: 0, fresh: true },
    firstUnreadId: null,
    targetMessageId: null,
    outboxCount: 0,
    searchOpen: false,
    scrollerRef,
    contentRef,
  });
  return (
    <div ref={scrollerRef} data-testid="scroller" onScroll={w.onScroll} onWheel={w.onWheel}>
      <div ref={contentRef}>
        {w.rows.map((m) => (
          <div key={m.id} id={`message-${m.id}`} />
        ))}
      </div>
    </div>
  );
}

function pagedQuery(fields: Partial<PagedMessages>): PagedMessages {
  return {
    isPending: false,
    hasPreviousPage: true,
    hasNextPage: false,
    isFetchingPreviousPage: false,
    isFetchingNextPage: false,
    isFetchPreviousPageError: false,
    isFetchNextPageError: false,
    fetchPreviousPage: vi.fn(() => Promise.resolve()),
    fetchNextPage: vi.fn(() => Promise.resolve()),
    ...fields,
  };
}

const loaded = (from: number, to: number) => range(from, to - from + 1).map((id) => msg(id, 2));
// The wait for a move's rows to be in the page.
const MOVED = { timeout: 5_000 };
const rowIds = (container: HTMLElement) => [...container.querySelectorAll('[id^="message-"]')].map((el) => Number(el.id.slice(8)));

beforeEach(() => {
  Element.prototype.scrollTo = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
  // A move's rows come a few per frame, fewer the slower each batch was; on a
  // busy machine a move of 80 rows came 3 a frame and took seconds. These tests
  // are about the paging: the clock stands still, so every batch is a full one.
  vi.spyOn(performance, 'now').mockReturnValue(0);
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((fn) => setTimeout(() => fn(performance.now()), 0) as unknown as number);
});
afterEach(() => {
  // @ts-expect-error put back as jsdom has them: absent
  delete Element.prototype.scrollTo;
  // @ts-expect-error as above
  delete Element.prototype.scrollIntoView;
  vi.restoreAllMocks();
});

// The query as the conversation sees it: asking for an older page makes it fetch until `landPage`.
const fetched = vi.fn();
let landPage: (messages: readonly Message[]) => void = () => {};
function Paged() {
  const [state, setState] = useState<{ messages: readonly Message[]; fetching: boolean }>({ messages: loaded(101, 300), fetching: false });
  useEffect(() => {
    landPage = (messages) => setState({ messages, fetching: false });
  });
  const query = pagedQuery({
    isFetchingPreviousPage: state.fetching,
    fetchPreviousPage: () => {
      fetched();
      setState((was) => ({ ...was, fetching: true }));
      return Promise.resolve();
    },
  });
  return <Conversation messages={state.messages} query={query} />;
}

describe('older pages while the member scrolls up', () => {
  it('are fetched ahead within two moves of the first loaded row, and a page on its way at the top is moved into', async () => {
    fetched.mockClear();
    // 200 loaded: the window's newest 120 rows start at row 80.
    const view = render(<Paged />);
    const scroller = view.getByTestId('scroller');
    expect(rowIds(view.container)[0]).toBe(181);
    await act(async () => {
      fireEvent.wheel(scroller, { deltaY: -100 });
      fireEvent.scroll(scroller);
    });
    // At the top with 80 rows above: the window moves up to the first row, and the next page is asked for ahead.
    expect(fetched).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(rowIds(view.container)[0]).toBe(101), MOVED);
    // The member is at the first loaded row while it is still on its way: nothing more is asked for…
    await act(async () => fireEvent.scroll(scroller));
    expect(fetched).toHaveBeenCalledTimes(1);
    // …and once it is here, the window moves into it.
    act(() => landPage(loaded(51, 300)));
    await vi.waitFor(() => expect(rowIds(view.container)[0]).toBe(51), MOVED);
  });
});
