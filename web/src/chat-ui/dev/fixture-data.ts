// The messages and outbox items of the chat UI gallery: one of every bubble
// kind and state, read through the real schemas.
import type { OutboxItem } from '../../chat/outbox';
import { messageSchema, type Message } from '../../foundation/schemas';

export const GALLERY_ME = 9;

export interface GalleryMedia {
  photo: string;
  wide: string;
  /** 400 x 300: wide enough for the wide preview layout. */
  small: string;
  /** 400 x 320: too narrow for it. */
  narrow: string;
  portrait: string;
}

const ANN = { id: 1, name: 'Ann Lee', has_emberline: true };
const BO = { id: 2, name: 'Bo Ray', is_partner: true };
const ME = { id: GALLERY_ME, name: 'Mo Reed' };
const LONG_NAMED = { id: 6, name: 'Wilhelmina Ravensworth-Okonkwo of the Dinner Committee', has_emberline: true };
const UNBROKEN_URL = 'https://orrinfold-community.example/gallery/winter-dinner-2026/upstairs-room/the-whole-evening';

const at = (minute: number) => `2026-03-01T10:${String(minute).padStart(2, '0')}:00.000Z`;

const lines = (count: number) => Array.from({ length: count }, (_, i) => `Line ${i + 1} of ${count}`).join('\n');

/** A paragraph that fits in twenty lines of a wide pane and not of a narrow one. */
export const RESIZE_TEXT =
  'The winter dinner moves to the upstairs room this year, so there is space for everyone who asked. ' +
  'Doors open at seven, starters at half past, and the kitchen will keep plates warm for anyone held up. ' +
  'Bring a friend if you like; tell me by Friday so the table plan works. The speaker is our own Ann, ' +
  'who will talk about the archive project and the photos that turned up in the cellar last spring. ' +
  'There is a cloakroom by the stairs, and step-free access through the side door on Mill Lane. ' +
  'If you can help set up, come at six; we need four people for chairs and two for the coats. ' +
  'Thanks to everyone who sent ideas for the menu: the vegetarian option is the one most of you voted for. ' +
  'Last thing: the raffle is back, with proceeds going to the reading room fund.';

export function galleryMessages(media: GalleryMedia): Message[] {
  const records: Record<string, unknown>[] = [
    { id: 100, user: ANN, content: 'Morning all! Plans for the winter dinner below 👇', created_at: at(0) },
    {
      id: 101,
      user: ANN,
      content: lines(20),
      created_at: at(1),
      reactions: [
        { emoji: '👍', count: 5, user_ids: [1, 2, GALLERY_ME] },
        { emoji: '❤️', count: 1, user_ids: [2] },
      ],
    },
    { id: 102, user: ME, content: lines(21), created_at: at(2) },
    { id: 103, user: ANN, content: RESIZE_TEXT, created_at: at(3), edited_at: at(4) },
    { id: 104, user: BO, content: 'From the partners: the room hire is on us. See https://example.org/venue', created_at: at(5) },
    {
      id: 105,
      user: BO,
      content: 'Welcome, @[9:Mo Reed]! Glad you could make it.',
      created_at: at(6),
    },
    {
      id: 106,
      user: ME,
      content: 'Thanks @[2:Bo Ray], see you there.',
      created_at: at(7),
      reply_to: { id: 105, user: BO, type: 'text', content: 'Welcome, @[9:Mo Reed]! Glad you could make it.' },
    },
    {
      id: 107,
      user: ME,
      content: 'This one too?',
      created_at: at(8),
      reply_to: { id: 90, user: ANN, type: 'image', media_url: media.photo, content: '' },
    },
    {
      id: 108,
      user: ANN,
      content: 'It was removed, sorry.',
      created_at: at(9),
      reply_to: { id: 91, user: ME, type: 'image', media_url: media.photo, is_deleted: true },
    },
    { id: 109, user: ANN, type: 'image', media_url: media.photo, width: 4000, height: 1000, content: null, created_at: at(10) },
    { id: 120, user: ANN, type: 'image', media_url: media.portrait, width: 200, height: 600, content: 'The poster', created_at: at(11) },
    { id: 121, user: ME, type: 'image', media_url: media.small, content: null, created_at: at(12) },
    {
      id: 122,
      user: ME,
      type: 'video',
      media_url: 'https://127.0.0.1:9/clip.mp4',
      thumbnail_url: media.wide,
      duration_ms: 61_000,
      width: 1280,
      height: 720,
      content: 'Last year',
      created_at: at(13),
    },
    {
      id: 110,
      user: BO,
      content: 'Venue page: https://example.org/venue',
      created_at: at(14),
      link_preview: {
        url: 'https://example.org/venue',
        site_name: 'Example Venues',
        title: 'The Upstairs Room at the Mill',
        description: 'A long room with windows on the river, seats eighty.',
        image_url: media.wide,
      },
    },
    {
      id: 111,
      user: BO,
      content: 'Menu: https://example.org/menu',
      created_at: at(15),
      link_preview: {
        url: 'https://example.org/menu',
        site_name: 'Example Kitchen',
        title: 'Winter menu',
        description: 'Three courses, with a vegetarian choice.',
        image_url: media.small,
      },
    },
    {
      id: 118,
      user: BO,
      content: 'Map: https://example.org/map',
      created_at: at(15),
      link_preview: {
        url: 'https://example.org/map',
        site_name: 'Example Maps',
        title: 'Mill Lane, side door',
        description: 'Step-free entrance.',
        image_url: media.narrow,
      },
    },
    {
      id: 112,
      user: ME,
      content: 'Tickets: https://example.org/tickets',
      created_at: at(16),
      link_preview: {
        url: 'https://example.org/tickets',
        site_name: 'Example Tickets',
        title: 'Winter dinner tickets',
        image_url: 'https://127.0.0.1:9/missing.png',
      },
    },
    {
      id: 113,
      user: ANN,
      content: 'Not a web page',
      created_at: at(17),
      link_preview: { url: 'javascript:alert(1)', title: 'Should not show' },
    },
    {
      id: 114,
      user: ANN,
      type: 'audio',
      media_url: 'https://127.0.0.1:9/note.m4a',
      duration_ms: 14_000,
      waveform: [10, 40, 80, 100, 60, 30, 20, 70, 90, 50, 20, 10, 30, 60, 80, 40],
      transcript: 'Quick one: can someone bring the projector?\nThe cable is in the cupboard.',
      content: null,
      created_at: at(18),
    },
    {
      id: 115,
      user: ME,
      type: 'audio',
      media_url: 'https://127.0.0.1:9/reply.m4a',
      duration_ms: 3_000,
      waveform: [20, 60, 100, 70, 30],
      content: null,
      created_at: at(19),
    },
    { id: 116, user: ANN, is_deleted: true, content: null, created_at: at(20) },
    { id: 117, user: { id: 5, name: null }, content: null, created_at: at(21) },
    // A name too long for a narrow pane, and words without a place to break.
    { id: 123, user: LONG_NAMED, content: `Photos: ${UNBROKEN_URL}`, created_at: at(22) },
    { id: 124, user: LONG_NAMED, type: 'image', media_url: media.photo, width: 640, height: 480, content: UNBROKEN_URL, created_at: at(23) },
  ];
  const messages = records.map((record) => messageSchema.parse({ chat_group_id: 1, reactions: [], ...record }));
  // A kind this version does not know; the schema reads unknown types as text, so it is set afterwards.
  return messages.map((m) => (m.id === 117 ? ({ ...m, type: 'sticker' } as unknown as Message) : m));
}

export function galleryOutbox(media: GalleryMedia): OutboxItem[] {
  const reply = { id: 100, user: { id: 1, name: 'Ann Lee', has_emberline: true }, type: 'text', content: 'Morning all!' };
  const base = { groupId: 1 };
  return [
    { ...base, id: 'o1', kind: 'text', status: 'sending', content: 'On my way!' },
    { ...base, id: 'o2', kind: 'text', status: 'error', content: 'Did this go?', error: 'No connection.', replyTo: reply as never },
    { ...base, id: 'o3', kind: 'image', status: 'uploading', previewUrl: media.photo, progress: 0.4, caption: 'Uploading at 40 %' },
    { ...base, id: 'o4', kind: 'image', status: 'uploading', previewUrl: media.small, progress: null },
    { ...base, id: 'o5', kind: 'image', status: 'queued', previewUrl: media.portrait },
    { ...base, id: 'o6', kind: 'video', status: 'sending', previewUrl: 'https://127.0.0.1:9/clip.mp4' },
    { ...base, id: 'o7', kind: 'audio', status: 'queued', durationMs: 4_000, waveform: [30, 80, 100, 50, 20] },
    { ...base, id: 'o8', kind: 'image', status: 'error', previewUrl: media.wide },
  ];
}
