import { describe, expect, it, vi } from 'vitest';
import type { ChatGroup, Paginated } from '../../foundation/schemas';
import { getToasts } from '../../foundation/toast';
import { LARGE_BATCH_TEXT, MARK_ALL_PAGE_LIMIT, markAllGroupsRead } from '../group-list/mark-all-read';
import { groupForKey } from '../group-list/use-group-keys';
import { DEFAULT_PANE_WIDTH, parsePaneWidth, PANE_WIDTH_KEY, readStoredValue } from './pane-width';

const group = (id: number, unread = 0) => ({ id, name: `G${id}`, unread_count: unread }) as ChatGroup;

describe('pane width', () => {
  it.each([
    ['1000', 480],
    ['100', 240],
    ['abc', 320],
    ['0', 320],
    ['310.6', 311],
  ])('stored %j reads as %i', (stored, width) => {
    localStorage.setItem(PANE_WIDTH_KEY, stored);
    expect(readStoredValue(PANE_WIDTH_KEY, parsePaneWidth, DEFAULT_PANE_WIDTH)).toBe(width);
  });

  it('a storage that throws gives the default', () => {
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(readStoredValue(PANE_WIDTH_KEY, parsePaneWidth, DEFAULT_PANE_WIDTH)).toBe(320);
    spy.mockRestore();
  });
});

describe('mark all read', () => {
  function service(failing: number[] = []) {
    const unread = [1, 2, 3, 4, 5, 6, 7, 8, 9];
    const pages: Paginated<ChatGroup>[] = [
      { data: [1, 2, 3, 4, 5].map((id) => group(id, 2)).concat(group(10)), current_page: 1, last_page: 2 },
      { data: [6, 7, 8, 9].map((id) => group(id, 1)).concat(group(11)), current_page: 2, last_page: 2 },
    ];
    const seen = { calls: [] as number[], inFlight: 0, most: 0 };
    const markRead = async (id: number) => {
      seen.calls.push(id);
      seen.most = Math.max(seen.most, ++seen.inFlight);
      await new Promise((resolve) => setTimeout(resolve, 5));
      seen.inFlight -= 1;
      if (failing.includes(id)) throw new Error('down');
    };
    const deps = { fetchPage: async (page: number) => pages[page - 1]!, markRead, clearUnread: vi.fn() };
    return { unread, seen, deps };
  }

  it('9 unread groups make 9 read calls, at most 4 at once', async () => {
    const { unread, seen, deps } = service();
    await expect(markAllGroupsRead([group(1, 2)], deps)).resolves.toBeUndefined();
    expect(seen.calls.sort((a, b) => a - b)).toEqual(unread);
    expect(seen.most).toBe(4);
    expect(deps.clearUnread).toHaveBeenCalledWith(9);
  });

  it('2 failures fail with a text naming 2 groups', async () => {
    const { deps } = service([3, 8]);
    await expect(markAllGroupsRead([], deps)).rejects.toThrow("2 groups couldn't be marked as read.");
  });

  it.each([
    { pages: MARK_ALL_PAGE_LIMIT + 1, failing: [] as number[], large: true, error: null },
    { pages: MARK_ALL_PAGE_LIMIT + 1, failing: [3], large: true, error: "1 group couldn't be marked as read." },
    { pages: MARK_ALL_PAGE_LIMIT, failing: [2, 3], large: false, error: "2 groups couldn't be marked as read." },
    { pages: 2, failing: [], large: false, error: null },
  ])('$pages pages with $failing.length failed calls: the large-batch notice $large, error $error', async ({ pages, failing, large, error }) => {
    const before = getToasts().length;
    const fetchPage = vi.fn(async (page: number): Promise<Paginated<ChatGroup>> => ({
      data: page === 1 ? [1, 2, 3, 4].map((id) => group(id, 1)) : [],
      current_page: page,
      last_page: pages,
    }));
    const markRead = async (id: number) => {
      if (failing.includes(id)) throw new Error('down');
    };
    const run = markAllGroupsRead([], { fetchPage, markRead, clearUnread: vi.fn() });
    if (error) await expect(run).rejects.toThrow(error);
    else await expect(run).resolves.toBeUndefined();
    expect(fetchPage).toHaveBeenCalledTimes(Math.min(pages, MARK_ALL_PAGE_LIMIT));
    const notices = getToasts().slice(before).filter((t) => t.kind === 'info' && t.message === LARGE_BATCH_TEXT);
    expect(notices).toHaveLength(large ? 1 : 0);
  });
});

describe('keys between groups', () => {
  const groups = [group(1), group(2), group(3)];
  const inList = () => {
    const list = document.createElement('div');
    list.setAttribute('data-group-list', '');
    const row = document.createElement('a');
    list.append(row);
    return row;
  };
  const inDialog = () => {
    const dialog = document.createElement('dialog');
    const button = document.createElement('button');
    dialog.append(button);
    return button;
  };
  it.each([
    ['Alt+ArrowDown in a text field is left to the field', { key: 'ArrowDown', altKey: true, target: document.createElement('textarea') }, 2, null],
    ['Alt+ArrowDown elsewhere moves down', { key: 'ArrowDown', altKey: true, target: document.body }, 2, 3],
    ['ArrowDown on a row moves down', { key: 'ArrowDown', altKey: false, target: inList() }, 1, 2],
    ['ArrowUp stops at the first', { key: 'ArrowUp', altKey: false, target: inList() }, 1, 1],
    ['ArrowDown stops at the last', { key: 'ArrowDown', altKey: true, target: document.body }, 3, 3],
    ['no open group opens the first', { key: 'ArrowUp', altKey: true, target: document.body }, null, 1],
    ['a plain arrow outside the list is not ours', { key: 'ArrowDown', altKey: false, target: document.body }, 1, null],
    ['with no group open a plain arrow opens the first', { key: 'ArrowDown', altKey: false, target: document.body }, null, 1],
    ['... but not in a text field', { key: 'ArrowDown', altKey: false, target: document.createElement('input') }, null, null],
    ['... nor in a dialog', { key: 'ArrowDown', altKey: false, target: inDialog() }, null, null],
    ['... nor with Shift', { key: 'ArrowDown', altKey: false, shiftKey: true, target: document.body }, null, null],
    ['a key a widget consumed is not ours', { key: 'ArrowDown', altKey: false, defaultPrevented: true, target: inList() }, 1, null],
  ])('%s', (_name, event, active, expected) => {
    expect(groupForKey(event as unknown as KeyboardEvent, groups, active)?.id ?? null).toBe(expected);
  });
});
