// Runs in Chromium: the persisted cache's write (dehydrating the query
// client, then shrinking, serialising and storing it) for a heavy member,
// and the time to find links and mentions in long texts.
import { dehydrate, QueryClient } from '@tanstack/react-query';
import type { PersistedClient } from '@tanstack/react-query-persist-client';
import { LINK_PATTERN, splitLinks } from '../../../web/src/foundation/links';
import { parseMentions } from '../../../web/src/foundation/mentions';
import {
  CACHE_KEY,
  cacheStorage,
  serializeCache,
  shouldPersistQuery,
} from '../../../web/src/foundation/persisted-cache';
import { chatGroupSchema, feedItemSchema, meSchema, messagesPageSchema, paginatedSchema } from '../../../web/src/foundation/schemas';
import { sessionStore } from '../../../web/src/foundation/session';

const EMAIL = 'member@brindlemoor.test';
const GROUPS = 12;
const MESSAGES_PER_GROUP = 150;
const FEED_PAGES = 2;
const PAGE_SIZE = 15;
const WORDS = 'the members met at the supper to talk about pricing partners and the spring events programme'.split(' ');

let seed = 1;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2 ** 31;
  return seed / 2 ** 31;
};
const pick = <T>(items: T[]) => items[Math.floor(random() * items.length)]!;
const sentence = (words: number) => Array.from({ length: words }, () => pick(WORDS)).join(' ');
const sender = (id: number) => ({ id, name: `Member ${id}`, profile_image_url: `https://cdn.example/avatars/${id}.jpg`, job_title: 'Founder', company: 'Brindle & Co', location: 'Leeds', bio: null, is_partner: false, has_emberline: id % 3 === 0 });

function rawMessage(groupId: number, id: number) {
  const kind = id % 10 === 0 ? 'image' : id % 17 === 0 ? 'audio' : 'text';
  return {
    id: groupId * 100_000 + id,
    chat_group_id: groupId,
    user_id: 2 + (id % 9),
    user: sender(2 + (id % 9)),
    type: kind,
    content: kind === 'text' ? `${id % 7 === 0 ? '@[3:Cal Rivers] ' : ''}${sentence(4 + Math.floor(random() * 30))}` : null,
    media_url: kind === 'text' ? null : `https://storage.example/uploads/${groupId}/${id}.${kind === 'image' ? 'jpg' : 'm4a'}`,
    thumbnail_url: kind === 'image' ? `https://storage.example/uploads/${groupId}/${id}-thumb.jpg` : null,
    duration_ms: kind === 'audio' ? 14_000 : null,
    waveform: kind === 'audio' ? Array.from({ length: 64 }, () => Math.round(random() * 100)) : null,
    width: kind === 'image' ? 1600 : null,
    height: kind === 'image' ? 1200 : null,
    reply_to: id % 11 === 0 ? { id: groupId * 100_000 + id - 3, user: { id: 4, name: 'Dee Hart' }, type: 'text', content: sentence(8) } : null,
    reactions: id % 5 === 0 ? [{ emoji: '👍', count: 3, user_ids: [2, 4, 6] }, { emoji: '🎉', count: 1, user_ids: [5] }] : [],
    link_preview: id % 23 === 0 ? { url: 'https://example.org/article', title: 'An article', description: sentence(12), image_url: 'https://example.org/a.jpg', site_name: 'Example' } : null,
    is_deleted: false,
    edited_at: null,
    created_at: new Date(Date.UTC(2026, 2, 1) + id * 60_000).toISOString(),
    updated_at: new Date(Date.UTC(2026, 2, 1) + id * 60_000).toISOString(),
    read_at: null,
    is_read: true,
  };
}

function rawPost(id: number) {
  return {
    type: 'POST',
    id,
    content: sentence(20 + Math.floor(random() * 60)),
    is_hidden: false,
    images: id % 3 === 0 ? [{ id: id * 10, post_id: id, order: 0, image_path_url: `https://storage.example/posts/${id}.jpg` }] : [],
    post_category_id: 1 + (id % 6),
    category: { id: 1 + (id % 6), name: 'Growth' },
    user_id: 3,
    user: sender(3),
    likes_count: id % 13,
    liked_by_user: id % 2 === 0,
    comments_count: id % 7,
    created_at: '2026-03-01T09:00:00.000Z',
    updated_at: '2026-03-01T09:00:00.000Z',
    is_saved: false,
  };
}

/** A member with 12 busy groups, the feed's first pages, the group list and notifications. */
function heavyClient(): QueryClient {
  const client = new QueryClient();
  client.setQueryData(['me'], meSchema.parse({ user: { id: 1, name: 'Ada Member', email: EMAIL }, unread_count: 12 }));
  const groups = Array.from({ length: GROUPS }, (_, index) =>
    chatGroupSchema.parse({ id: index + 1, name: `Group ${index + 1}`, unread_count: index, latest_message: rawMessage(index + 1, 150) }),
  );
  client.setQueryData(['groups', ''], { pages: [{ data: groups, current_page: 1, last_page: 1 }], pageParams: [1] });
  for (let group = 1; group <= GROUPS; group++) {
    const page = messagesPageSchema.parse({ data: Array.from({ length: MESSAGES_PER_GROUP }, (_, i) => rawMessage(group, i + 1)) });
    client.setQueryData(
      ['messages', group],
      { pages: [{ messages: page.data, hasMoreBefore: true, hasMoreAfter: false }], pageParams: [{}] },
      { updatedAt: Date.now() - group * 1_000 },
    );
  }
  const feedPage = paginatedSchema(feedItemSchema);
  client.setQueryData(['feed', '', 0], {
    pages: Array.from({ length: FEED_PAGES }, (_, page) =>
      feedPage.parse({
        data: Array.from({ length: PAGE_SIZE }, (_, i) => rawPost(page * PAGE_SIZE + i + 1)),
        current_page: page + 1,
        last_page: 20,
      }),
    ),
    pageParams: Array.from({ length: FEED_PAGES }, (_, page) => page + 1),
  });
  client.setQueryData(['notifications', 'all'], {
    pages: [{ data: Array.from({ length: PAGE_SIZE }, (_, i) => ({ notification_id: `n${i}`, type_id: 2, sender_name: 'Bea Okafor', chat_group_name: 'Founders', created_at: '2026-03-01T09:00:00Z', read_at: null })), current_page: 1, last_page: 3 }],
    pageParams: [1],
  });
  return client;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

function cacheWrite(runs: number) {
  sessionStore.signIn('bench-token', EMAIL);
  const client = heavyClient();
  const dehydrateMs: number[] = [];
  const writeMs: number[] = [];
  for (let run = 0; run < runs; run++) {
    localStorage.removeItem(CACHE_KEY);
    let started = performance.now();
    const persisted: PersistedClient = {
      buster: '0.5.1',
      timestamp: Date.now(),
      clientState: dehydrate(client, { shouldDehydrateQuery: shouldPersistQuery }),
    };
    dehydrateMs.push(performance.now() - started);
    started = performance.now();
    serializeCache(persisted);
    cacheStorage.setItem(CACHE_KEY);
    writeMs.push(performance.now() - started);
  }
  const text = localStorage.getItem(CACHE_KEY) ?? '';
  // Where the write's time goes: serialising the (already shrunk) text, and storing it.
  const parsedText = JSON.parse(text) as unknown;
  const stringifyMs: number[] = [];
  const storeMs: number[] = [];
  for (let run = 0; run < runs; run++) {
    let started = performance.now();
    JSON.stringify(parsedText);
    stringifyMs.push(performance.now() - started);
    localStorage.removeItem(CACHE_KEY);
    started = performance.now();
    localStorage.setItem(CACHE_KEY, text);
    storeMs.push(performance.now() - started);
  }
  const stored = JSON.parse(text) as { client: { clientState: { queries: { queryKey: unknown[]; state: { data: { pages?: { messages?: unknown[] }[] } } }[] } } };
  const lists = stored.client.clientState.queries.filter((query) => query.queryKey[0] === 'messages');
  return {
    groups: GROUPS,
    messagesPerGroup: MESSAGES_PER_GROUP,
    feedPages: FEED_PAGES,
    storedChars: text.length,
    storedLists: lists.length,
    storedMessagesPerList: lists[0]?.state.data.pages?.[0]?.messages?.length ?? 0,
    dehydrateMedianMs: median(dehydrateMs),
    writeMedianMs: median(writeMs),
    writeMaxMs: Math.max(...writeMs),
    stringifyMedianMs: median(stringifyMs),
    storeMedianMs: median(storeMs),
    runs,
  };
}

/** Each sample repeats the search, as the page's clock is coarse (0.1 ms). */
function timed(label: string, text: string, find: (text: string) => unknown, runs = 11, repeat = 50) {
  const times: number[] = [];
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    for (let i = 0; i < repeat; i++) find(text);
    times.push((performance.now() - started) / repeat);
  }
  return { label, chars: text.length, medianMs: median(times), maxMs: Math.max(...times) };
}

// The address pattern as written out, without the guard that keeps the search linear: for comparison.
const UNGUARDED = /(?:https?:\/\/)?(?:www\.)?(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}(?:\/[^?\s<]*)?(?:\?[^\s<]*)?/g;

function textTimes() {
  const noDots = 'a'.repeat(20_000);
  const words = Array.from({ length: 4_000 }, () => pick(WORDS)).join(' ').slice(0, 20_000);
  const singleLetterLabels = 'a.'.repeat(10_000);
  const message = `${sentence(40)} see example.com/docs and www.brindlemoor.app?x=1 or mail ada@brindlemoor.test. `.repeat(100).slice(0, 20_000);
  const unclosedMentions = '@[1:'.repeat(5_000);
  return [
    timed('links: 20,000 letters without a dot', noDots, splitLinks),
    timed('links: 20,000 characters of words without a dot', words, splitLinks),
    timed('links: 10,000 one-letter labels', singleLetterLabels, splitLinks),
    timed('links: 20,000 characters of message text with addresses', message, splitLinks),
    timed('mentions: 5,000 unclosed tokens', unclosedMentions, parseMentions, 5, 5),
    timed('links (unguarded pattern, for comparison): 20,000 letters without a dot', noDots, (text) => [...text.matchAll(UNGUARDED)], 1, 1),
    { label: 'LINK_PATTERN', source: LINK_PATTERN.source },
  ];
}

declare global {
  interface Window {
    benchResults?: unknown;
  }
}

window.benchResults = { cacheWrite: cacheWrite(21), text: textTimes() };
