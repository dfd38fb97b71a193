import { describe, expect, it, vi } from 'vitest';
import { PARTNER_EVENTS_URL } from '../../foundation/config';
import { openExternal } from '../../foundation/platform';
import { notificationSchema } from '../../foundation/schemas';
import {
  describeNotification,
  notificationExternalUrl,
  notificationRoute,
  openNotification,
  type NotificationRoute,
  type NotificationText,
} from './describe';

vi.mock('../../foundation/platform', () => ({ openExternal: vi.fn(() => Promise.resolve()) }));

const note = (fields: Record<string, unknown>) => notificationSchema.parse({ notification_id: 'n1', ...fields });

interface Row {
  name: string;
  fields: Record<string, unknown>;
  text: NotificationText;
  route: NotificationRoute | null;
  url: string | null;
}

const rows: Row[] = [
  {
    name: 'comment with text (mention markup shown as @name)',
    fields: { type_id: 1, commenter_name: 'Bea', comment_text: 'Nice @[3:Cal Dee]!', post_id: 4, comment_id: 9 },
    text: { title: 'New comment on your post', body: 'Bea commented: Nice @Cal Dee!', actor: 'Bea', clickable: true },
    route: { to: '/post/$postId', params: { postId: '4' }, search: { comment: 9 } },
    url: null,
  },
  {
    name: 'comment without text or post, nameless',
    fields: { type_id: 1 },
    text: { title: 'New comment on your post', body: 'Someone commented on your post.', actor: 'Someone', clickable: false },
    route: null,
    url: null,
  },
  {
    name: 'chat mention with a message',
    fields: { type_id: 2, sender_name: 'Bea', chat_group_name: 'Welcome', chat_group_id: 1, message_id: 33 },
    text: { title: 'Mentioned in a chat', body: 'Bea mentioned you in Welcome.', actor: 'Bea', clickable: true },
    route: { to: '/chat/$groupId', params: { groupId: '1' }, search: { message: 33 } },
    url: null,
  },
  {
    name: 'chat mention without a group',
    fields: { type_id: 2, sender_name: null },
    text: { title: 'Mentioned in a chat', body: 'Someone mentioned you in a chat.', actor: 'Someone', clickable: false },
    route: null,
    url: null,
  },
  {
    name: 'new online event with an address',
    fields: { type_id: 3, event_type: 'online', event_name: 'Book club', url: 'https://orrinfold.example/e/1' },
    text: { title: 'New event available', body: 'Online event: Book club', clickable: true },
    route: null,
    url: 'https://orrinfold.example/e/1',
  },
  {
    name: 'new event without name or address',
    fields: { type_id: 3, event_type: 'in_person' },
    text: { title: 'New event available', body: 'In-person event:', clickable: true },
    route: null,
    url: PARTNER_EVENTS_URL,
  },
  {
    name: 'event reminder with a "javascript:" address',
    fields: { type_id: 4, event_name: 'Supper', reminder_minutes: 15, url: 'javascript:alert(1)' },
    text: { title: 'Event starting soon', body: 'Supper starts in 15 minutes.', clickable: true },
    route: null,
    url: PARTNER_EVENTS_URL,
  },
  {
    name: 'event reminder at 0 minutes',
    fields: { type_id: 4, reminder_minutes: 0 },
    text: { title: 'Event starting soon', body: 'Your event starts soon.', clickable: true },
    route: null,
    url: PARTNER_EVENTS_URL,
  },
  {
    name: 'daily chat activity',
    fields: { type_id: 6 },
    text: { title: 'New activity in your groups', body: 'You have new messages in your chat groups.', clickable: true },
    route: { to: '/chat' },
    url: null,
  },
  {
    name: 'post mention',
    fields: { type_id: 8, author_name: 'Eli', post_id: 7 },
    text: { title: 'Mentioned in a post', body: 'Eli mentioned you in a post.', actor: 'Eli', clickable: true },
    route: { to: '/post/$postId', params: { postId: '7' }, search: {} },
    url: null,
  },
  {
    name: 'comment mention',
    fields: { type_id: 9, commenter_name: 'Fen', post_id: 7, comment_id: 12, parent_id: 10 },
    text: { title: 'Mentioned in a comment', body: 'Fen mentioned you in a comment.', actor: 'Fen', clickable: true },
    route: { to: '/post/$postId', params: { postId: '7' }, search: { comment: 12, parent: 10 } },
    url: null,
  },
  {
    name: 'reply with text',
    fields: { type_id: 10, replier_name: 'Gus', comment_text: 'Agreed', post_id: 2 },
    text: { title: 'New reply to your comment', body: 'Gus replied: Agreed', actor: 'Gus', clickable: true },
    route: { to: '/post/$postId', params: { postId: '2' }, search: {} },
    url: null,
  },
  {
    name: 'reply without text',
    fields: { type_id: 10, replier_name: 'Gus' },
    text: { title: 'New reply to your comment', body: 'Gus replied to your comment.', actor: 'Gus', clickable: false },
    route: null,
    url: null,
  },
  ...[5, 7, undefined].map((type_id) => ({
    name: `unknown type ${String(type_id)}`,
    fields: { type_id },
    text: { title: 'Notification', body: 'You have a new notification.', clickable: false },
    route: null,
    url: null,
  })),
];

describe('notification texts, routes and addresses', () => {
  it.each(rows)('$name', ({ fields, text, route, url }) => {
    const n = note(fields);
    expect(describeNotification(n)).toEqual(text);
    expect(notificationRoute(n)).toEqual(route);
    expect(notificationExternalUrl(n)).toBe(url);
  });

  it('opens an event outside the app, a route inside, and nothing for an unknown type', async () => {
    const navigate = vi.fn();
    await openNotification(note({ type_id: 3 }), navigate);
    expect(openExternal).toHaveBeenCalledWith(PARTNER_EVENTS_URL);
    await openNotification(note({ type_id: 2, chat_group_id: 5 }), navigate);
    await openNotification(note({ type_id: 7, post_id: 3 }), navigate);
    // A post id makes a route whatever the type; a bare unknown type opens nothing.
    await openNotification(note({ type_id: 7 }), navigate);
    expect(navigate.mock.calls.map(([r]) => (r as NotificationRoute).to)).toEqual(['/chat/$groupId', '/post/$postId']);
    expect(openExternal).toHaveBeenCalledTimes(1);
  });
});
