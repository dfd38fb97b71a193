import { describe, expect, it } from 'vitest';
import type { Comment, Experience, Partner } from '../foundation/schemas';
import { experienceDateText, experiencePlace, experienceStatus } from './home/experience-text';
import { directoryLetter, groupPartnersByLetter, isPdfAddress, partnerWebsiteUrl, sortPartners } from './partners/directory';
import { buildCommentTree, deleteConfirmText, removeComment, repliesUnder, type CommentPages } from './post-detail/comment-tree';
import { getRecentPartners, rememberRecentPartner } from './partners/recents';

const comment = (id: number, parent_id: number | null = null, children: Comment[] = []): Comment =>
  ({ id, parent_id, content: `c${id}`, user: { id: 1, has_emberline: false }, children, is_edited: false }) as Comment;
const pagesOf = (...lists: Comment[][]): CommentPages => ({
  pages: lists.map((data, i) => ({ data, current_page: i + 1, last_page: lists.length })),
  pageParams: lists.map((_, i) => i + 1),
});
const shape = (tree: Comment[]): unknown => tree.map((c) => (c.children.length ? [c.id, c.children.map((k) => k.id)] : c.id));

describe('comment tree', () => {
  it.each([
    ['threads as the service sent them', pagesOf([comment(1, null, [comment(2, 1)]), comment(3)]), [[1, [2]], 3]],
    ['a duplicate across pages counts once', pagesOf([comment(1)], [comment(1), comment(4)]), [1, 4]],
    ['a reply before its parent moves under it', pagesOf([comment(5, 9)], [comment(9)]), [[9, [5]]]],
    ['an orphan stands on its own', pagesOf([comment(6, 77)]), [6]],
    ['a reply to a reply joins its thread', pagesOf([comment(1, null, [comment(2, 1)]), comment(3, 2)]), [[1, [2, 3]]]],
    ['a nested reply is lifted to the second level', pagesOf([comment(1, null, [comment(2, 1, [comment(3, 2)])])]), [[1, [2, 3]]]],
  ])('%s', (_name, pages, expected) => {
    const tree = buildCommentTree(pages);
    expect(shape(tree)).toEqual(expected);
    expect(tree.flatMap((c) => c.children).every((child) => child.children.length === 0)).toBe(true);
  });

  // A thread as the service sends it: 1 with the replies 2 (itself answered by 4 and 5) and 3;
  // the tree shows 2 to 5 on one level under 1.
  const thread = () => pagesOf([{ ...comment(1, null, [comment(2, 1, [comment(4, 2), comment(5, 2)]), comment(3, 1)]), replies_count: 2 }]);
  const ids = (pages: CommentPages | undefined) => shape(buildCommentTree(pages));
  it.each([
    { name: 'a top-level comment with its 4 replies', pages: thread(), id: 1, removed: 5, body: "Its 4 replies go with it. This can't be undone.", left: [] },
    { name: 'a reply without replies', pages: thread(), id: 3, removed: 1, body: "This can't be undone.", left: [[1, [2, 4, 5]]] },
    { name: 'a reply with 2 replies', pages: thread(), id: 2, removed: 3, body: "Its 2 replies go with it. This can't be undone.", left: [[1, [3]]] },
    {
      name: 'a reply whose one reply stands on a later page',
      pages: pagesOf([comment(1, null, [comment(2, 1)])], [comment(6, 2)]),
      id: 2,
      removed: 2,
      body: "Its reply goes with it. This can't be undone.",
      left: [1],
    },
  ])('deleting $name', ({ pages, id, removed, body, left }) => {
    const all = buildCommentTree(pages).flatMap((top) => [top, ...top.children]);
    const target = all.find((c) => c.id === id)!;
    const replies = repliesUnder(pages, id).size;
    expect(deleteConfirmText(target, replies)).toEqual({ title: id === 1 ? 'Delete this comment?' : 'Delete this reply?', body });
    const after = removeComment(pages, target);
    expect(after.gone.size).toBe(removed);
    expect(ids(after.data)).toEqual(left);
  });

  it('deleting a reply lowers its parent\'s reply count by 1', () => {
    const after = removeComment(thread(), comment(3, 1));
    expect(after.data!.pages[0]!.data[0]).toMatchObject({ replies_count: 1 });
  });
});

describe('events', () => {
  const event = (extra: Partial<Experience>) => ({ id: 1, title: 'Supper', url: 'https://x.test', is_sold_out: false, is_emberline_early_access: false, ...extra }) as Experience;
  it.each([
    [{}, 'Date coming soon', null],
    [{ date_range: '3 May', time_range: '7pm', city: 'Leeds' }, '3 May · 7pm', 'Leeds'],
    [{ start_date: '2026-05-03', is_virtual: true, location: 'Hall' }, '', 'Online'],
    [{ date_range: '3 May', location: 'Hall', city: 'Leeds' }, '3 May', 'Hall'],
  ])('%j', (extra, date, place) => {
    expect(experienceDateText(event(extra))).toBe(date);
    expect(experiencePlace(event(extra))).toBe(place);
  });
  it.each([
    [{ is_sold_out: true, is_emberline_early_access: true }, 'Sold out'],
    [{ is_emberline_early_access: true }, 'Emberline early access'],
    [{ capacity_status: 'limited', capacity_label: 'Few left' }, 'Few left'],
    [{ capacity_status: 'open', capacity_label: 'Plenty' }, undefined],
  ])('status of %j', (extra, text) => {
    expect(experienceStatus(event(extra))?.text).toBe(text);
  });
});

describe('partners', () => {
  const partner = (id: number, company_name: string, extra: Partial<Partner> = {}) =>
    ({ id, company_name, description: '', uploads_full: [], locked: false, ...extra }) as Partner;

  it('files digits, symbols and accented capitals under "#", listed last, sorted without regard to case or accents', () => {
    expect(['Émile', '9 Lives', '@home', 'apple', 'Zed'].map(directoryLetter)).toEqual(['#', '#', '#', 'A', 'Z']);
    const sorted = sortPartners([partner(1, 'zeta'), partner(2, 'Éclair'), partner(3, 'eclair b'), partner(4, 'Alpha')]);
    expect(sorted.map((p) => p.company_name)).toEqual(['Alpha', 'Éclair', 'eclair b', 'zeta']);
    const groups = groupPartnersByLetter([partner(1, '3 Bridges'), partner(2, 'Bakery'), partner(3, 'Aspen')], '');
    expect(groups.map((g) => g.letter)).toEqual(['A', 'B', '#']);
    expect(groupPartnersByLetter([partner(1, 'Aspen', { location: 'York' }), partner(2, 'Birch')], ' YORK ')).toHaveLength(1);
  });

  it.each([
    ['bare.example', 'https://bare.example/'],
    ['httpbin.org', 'https://httpbin.org/'],
    ['example.com:8080/x', 'https://example.com:8080/x'],
    ['HTTPS://x.test', 'https://x.test/'],
    ['http://plain.test/a', 'http://plain.test/a'],
    ['javascript:alert(1)', null],
    ['  ', null],
  ])('website %j opens %j', (link, url) => {
    expect(partnerWebsiteUrl(link)).toBe(url);
  });

  it.each([
    ['https://x.test/menu.PDF?x=1', true],
    ['https://x.test/menu.pdf', true],
    ['https://x.test/menu.pdf.png', false],
    ['https://x.test/pdf', false],
  ])('%s is a PDF: %s', (url, pdf) => {
    expect(isPdfAddress(url)).toBe(pdf);
  });

  it('keeps the five most recently viewed, newest first, each once', () => {
    for (const id of [1, 2, 3, 2, 4, 5, 6]) rememberRecentPartner(partner(id, `P${id}`));
    expect(getRecentPartners().map((r) => r.id)).toEqual([6, 5, 4, 2, 3]);
    localStorage.setItem('tv.partners.recent', '{"not":"a list"}');
    expect(getRecentPartners()).toEqual([]);
  });
});
