import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Mentionable, Paginated } from '../schemas';
import { MentionPicker } from './MentionPicker';
import { useMentionPick, type MentionPick } from './use-mention-pick';

function page(count: number): Paginated<Mentionable> {
  const data = Array.from({ length: count }, (_, i) => ({ id: i + 1, name: `Member ${i + 1}`, has_emberline: i === 0 }));
  return { data, current_page: 1, last_page: 1 };
}

// The text field's side of the shared state, as the last render left it.
const shared: { pick: MentionPick | null } = { pick: null };
const pickHighlightedMention = () => shared.pick?.highlighted() ?? null;

function Harness({ query, source, shown = true }: { query: string; source: (q: string) => Promise<Paginated<Mentionable>>; shown?: boolean }) {
  const pick = useMentionPick();
  useLayoutEffect(() => {
    shared.pick = pick;
  });
  return (
    <>
      <output data-testid="active">{pick.active}</output>
      {shown && (
        <MentionPicker
          id="mentions"
          query={query}
          source={source}
          sourceKey="group-1"
          onPick={() => {}}
          onDismiss={() => {}}
          pick={pick}
        />
      )}
    </>
  );
}

function setup(answers: Record<string, number>) {
  const source = vi.fn(async (query: string) => page(answers[query] ?? 0));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = (query: string) => (
    <QueryClientProvider client={client}>
      <Harness query={query} source={source} />
    </QueryClientProvider>
  );
  const result = render(view('a'));
  return { source, rerender: (query: string) => result.rerender(view(query)), unmount: result.unmount };
}

const rows = () => screen.queryAllByRole('option');
const active = () => Number(screen.getByTestId('active').textContent);

describe('MentionPicker', () => {
  it('lists 8 of 15 members; a search that returns 3 moves the highlight from row 6 to the last row', async () => {
    const { source, rerender } = setup({ a: 15, ad: 3 });
    await waitFor(() => expect(rows()).toHaveLength(8));
    expect(rows()[7]?.id).toBe('mentions-7');
    fireEvent.mouseOver(rows()[6]!);
    expect(active()).toBe(6);
    expect(rows()[6]?.getAttribute('aria-selected')).toBe('true');
    expect((await pickHighlightedMention())?.id).toBe(7);

    rerender('ad');
    // The previous rows stay until the new search answers; the highlighted member is the answer's.
    expect(rows()).toHaveLength(8);
    const asked = pickHighlightedMention();
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(active()).toBe(2);
    expect((await asked)?.id).toBe(3);
    expect((await pickHighlightedMention())?.id).toBe(3);
    expect(source.mock.calls.map(([query]) => query)).toEqual(['a', 'ad']);
  });

  it('waits 150 ms after the last change before searching', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const { source, rerender } = setup({ a: 2, ab: 2, abc: 2 });
      await waitFor(() => expect(rows()).toHaveLength(2));
      rerender('ab');
      act(() => vi.advanceTimersByTime(100));
      rerender('abc');
      act(() => vi.advanceTimersByTime(149));
      expect(source).toHaveBeenCalledTimes(1);
      act(() => vi.advanceTimersByTime(1));
      await waitFor(() => expect(source.mock.calls.map(([query]) => query)).toEqual(['a', 'abc']));
    } finally {
      vi.useRealTimers();
    }
  });

  it('the highlighted member is null with no picker mounted and with a search that found nobody', async () => {
    const client = new QueryClient();
    const closed = render(
      <QueryClientProvider client={client}>
        <Harness query="a" source={async () => page(3)} shown={false} />
      </QueryClientProvider>,
    );
    expect(await pickHighlightedMention()).toBeNull();
    closed.unmount();
    const { source, unmount } = setup({});
    await waitFor(() => expect(source).toHaveBeenCalled());
    await waitFor(() => expect(document.querySelector('.ui-mention-picker')).toBeNull());
    expect(await pickHighlightedMention()).toBeNull();
    unmount();
  });
});
