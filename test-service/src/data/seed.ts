// The seeded community: a signed-up member with groups (one with thousands of
// messages), messages of every kind, notifications of every type, posts with
// photos and two-level comments, topics, events, partners, help, perks and a
// block. Made from a fixed pseudo-random sequence, so every start is the same
// apart from the times, which count back from the start.
import type { ServiceContext } from '../context';
import { blankUser } from './members';
import { gradientPng, toneWav, type Rgb } from './media';
import { sampleMedia, VIDEO, VOICE_NOTE } from './sample-media';
import { addNotification, type NotificationTypeName } from './notify';
import type { GroupRow, MessageRow, PostRow, UserRow } from './types';
import { textMessageRow } from './message-row';
import { seededRandom } from '../random';

export const SEEDS = ['default'] as const;
export type SeedName = (typeof SEEDS)[number];

/** Facts about the default seed that tests and people rely on. */
export const DEFAULT_SEED = {
  memberEmail: 'member@brindlemoor.test',
  memberId: 1,
  otherEmail: 'bea@brindlemoor.test',
  otherId: 2,
  newcomerEmail: 'newcomer@brindlemoor.test',
  blockedUserId: 7,
  /** The group with thousands of messages. */
  bigGroupId: 7,
  bigGroupMessages: 5000,
  /** A group with messages of every kind. */
  kindsGroupId: 1,
  emptyGroupId: 5,
  lockedGroupId: 6,
  /** A group the member does not belong to. */
  foreignGroupId: 4,
  /** A post with three pages of comments. */
  busyPostId: 1,
} as const;

const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;

const PEOPLE: Array<[string, string, string, string, string]> = [
  // name, e-mail local part, job title, company, location
  ['Ada Member', 'member', 'Founder', 'Brindle Works', 'Leeds'],
  ['Bea Okafor', 'bea', 'Product Lead', 'Okafor & Co', 'London'],
  ['Cal Rivers', 'cal', 'Designer', 'Rivers Studio', 'Bristol'],
  ['Dee Hart', 'dee', 'Engineer', 'Hartline', 'Manchester'],
  ['Eli Novak', 'eli', 'Consultant', 'Novak Advisory', 'Edinburgh'],
  ['Fen Park', 'fen', 'Partnerships', 'Parkside Partners', 'Cardiff'],
  ['Gus Lane', 'gus', 'Sales', 'Lane Media', 'Glasgow'],
  ['Hal Moss', 'hal', 'Writer', 'Moss Press', 'York'],
  ['Ines Duarte', 'ines', 'Architect', 'Duarte Atelier', 'Brighton'],
  ['Jo Whitfield', 'jo', 'Coach', 'Whitfield Coaching', 'Norwich'],
  ['Kit Amari', 'kit', 'Photographer', 'Amari Images', 'Bath'],
  ['Lou Brennan', 'lou', 'Accountant', 'Brennan Ledger', 'Belfast'],
];

const PALETTE: Rgb[] = [
  [201, 162, 39],
  [192, 57, 43],
  [41, 128, 185],
  [39, 174, 96],
  [142, 68, 173],
  [243, 156, 18],
  [22, 160, 133],
  [52, 73, 94],
];

const CHAT_LINES = [
  'Morning all! Who is around for a coffee later?',
  'Has anyone used a good bookkeeping tool for a small studio?',
  'Just closed our first round. Thank you for all the advice here.',
  "I'll be at the meetup on Thursday, see you there.",
  'Does anyone have a contact for a good employment lawyer?',
  'Great session yesterday, the slides are in the drive.',
  'Quick one: how do you all handle late invoices?',
  'Welcome to the new members who joined this week!',
  'That is a brilliant idea, count me in.',
  'Looking for a designer for a two-week project, DM me.',
  'The rooftop venue was lovely, let us go back in spring.',
  'Reminder: the partner offers page has new perks this month.',
];

const POST_LINES = [
  'Big news: we opened our second studio this week. Thank you to everyone here who cheered us on.',
  'What is the one book that changed how you run your business?',
  'Sharing a few photos from last night’s dinner. What a room!',
  'We are hiring a part-time operations lead. Remote friendly, three days a week.',
  'Tip of the week: block two hours every Friday for the work nobody asks you to do.',
  'Has anyone here moved their team to a four-day week? How did it go?',
  'First time posting. I run a small ceramics brand and I am looking for retail partners.',
  'The view from the co-working space today. Not bad for a Tuesday.',
];

export function seed(ctx: ServiceContext, name: SeedName): void {
  if (name === 'default') seedDefault(ctx);
}

function seedDefault(ctx: ServiceContext): void {
  const { store, storage } = ctx;
  const rand = seededRandom(20_240_601);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)]!;
  const start = ctx.now();
  const iso = (msAgo: number) => new Date(start - msAgo).toISOString();

  const image = (path: string, width: number, height: number, colour: number) => {
    storage.put(path, {
      bytes: gradientPng(width, height, PALETTE[colour % PALETTE.length]!, PALETTE[(colour + 3) % PALETTE.length]!),
      contentType: 'image/png',
      ownerId: null,
    });
    return path;
  };

  // Members.
  PEOPLE.forEach(([fullName, local, job, company, location], index) => {
    const user: UserRow = {
      ...blankUser(index + 1, `${local}@brindlemoor.test`, iso((400 - index) * DAY)),
      name: fullName,
      job_title: job,
      company,
      location,
      bio: `${job} at ${company}, based in ${location}.`,
      accept_terms_and_privacy: true,
      profile_image: image(`seed/avatars/${index + 1}.png`, 96, 96, index),
      has_emberline: index % 3 === 0,
      has_valid_subscription: index % 3 === 0,
      membership_crown: index % 3 === 0 ? { type: index === 0 ? 'gold' : 'silver', years: 3 - (index % 3) } : null,
      is_partner: index === 5,
    };
    store.users.set(user.id, user);
  });
  const newcomer = blankUser(PEOPLE.length + 1, DEFAULT_SEED.newcomerEmail, iso(DAY));
  store.users.set(newcomer.id, newcomer);
  store.reserveId('user', newcomer.id);
  const everyone = [...store.users.keys()].filter((id) => id !== newcomer.id);
  const member = store.users.get(DEFAULT_SEED.memberId)!;

  // Groups. The member belongs to every group but the board room.
  const groupPlans: Array<{ id: number; name: string; description: string; messages: number; locked?: boolean; members: number[] }> = [
    { id: 1, name: 'Welcome', description: 'Say hello and meet the community.', messages: 40, members: everyone },
    { id: 2, name: "Founders' circle", description: 'For founders, by founders.', messages: 400, members: everyone },
    { id: 3, name: 'Events & meetups', description: 'Plans, tickets and lifts.', messages: 30, members: everyone },
    { id: 4, name: 'Board room', description: 'Organisers only.', messages: 20, members: [2, 3, 4] },
    { id: 5, name: 'Quiet corner', description: 'Nothing here yet.', messages: 0, members: everyone },
    { id: 6, name: 'Announcements', description: 'News from the organisers.', messages: 6, locked: true, members: everyone },
    { id: 7, name: "Members' lounge", description: 'The everyday chat of the community.', messages: DEFAULT_SEED.bigGroupMessages, members: everyone },
    { id: 8, name: "Partners' desk", description: 'Ask our partners anything.', messages: 60, members: everyone },
  ];
  const groups = new Map<number, GroupRow>();
  for (const plan of groupPlans) {
    const group: GroupRow = {
      id: plan.id,
      name: plan.name,
      description: plan.description,
      locked: plan.locked ?? false,
      order: plan.id === 6 ? 0 : plan.id,
      icon_path: image(`seed/groups/${plan.id}.png`, 64, 64, plan.id + 2),
      member_ids: new Set(plan.members),
      messages: [],
      created_at: iso(300 * DAY),
      updated_at: iso(300 * DAY),
    };
    store.groups.set(group.id, group);
    groups.set(group.id, group);
  }

  // Shared media of the message kinds.
  const photoPath = image('seed/chat/photo.png', 640, 480, 4);
  const thumbPath = image('seed/chat/video-poster.png', 640, 360, 6);
  // Real H.264/AAC and AAC files where GStreamer can make them; stand-ins otherwise.
  const media = sampleMedia();
  storage.put('seed/chat/video.mp4', { bytes: media.video ?? Buffer.alloc(1024), contentType: 'video/mp4', ownerId: null });
  const voicePath = media.voiceNote ? 'seed/chat/voice-note.m4a' : 'seed/chat/voice.wav';
  storage.put(voicePath, media.voiceNote
    ? { bytes: media.voiceNote, contentType: 'audio/mp4', ownerId: null }
    : { bytes: toneWav(VOICE_NOTE.durationMs, VOICE_NOTE.frequency), contentType: 'audio/wav', ownerId: null });
  const previewImage = image('seed/chat/link-preview.png', 400, 210, 1);
  const waveform = Array.from({ length: 64 }, (_, i) => Math.round(20 + 70 * Math.abs(Math.sin(i / 5)) * (0.6 + 0.4 * rand())));

  const base = (group: GroupRow, id: number, userId: number, at: number): MessageRow =>
    textMessageRow(id, group.id, userId, null, iso(at));

  let nextMessageId = 1;
  for (const plan of groupPlans) {
    const group = groups.get(plan.id)!;
    const senders = plan.members;
    const span = plan.id === DEFAULT_SEED.bigGroupId ? 30 * DAY : 10 * DAY;
    for (let i = 0; i < plan.messages; i++) {
      const at = span - (i * span) / Math.max(1, plan.messages) ;
      const sender = pick(senders);
      const message = base(group, nextMessageId++, sender, Math.round(at));
      message.content = pick(CHAT_LINES);
      if (rand() < 0.08) {
        const emoji = pick(['👍', '❤️', '😂', '🎉']);
        message.reactions.set(emoji, [pick(senders), ...(rand() < 0.5 ? [pick(senders)] : [])].filter((v, k, all) => all.indexOf(v) === k));
      }
      store.addMessage(message);
      // A gap in the ids, as a message removed by moderation leaves.
      if (plan.id === DEFAULT_SEED.bigGroupId && i === 2500) nextMessageId += 1;
    }
    group.updated_at = group.messages[group.messages.length - 1]?.created_at ?? group.updated_at;
  }

  // Every kind of message, near the newest end of the kinds group and the big group.
  for (const groupId of [DEFAULT_SEED.kindsGroupId, DEFAULT_SEED.bigGroupId]) {
    const group = groups.get(groupId)!;
    const messages = group.messages;
    const at = (k: number) => messages.length - 20 + k;
    const set = (k: number, change: (m: MessageRow) => void) => change(messages[at(k)]!);
    set(0, (m) => {
      m.user_id = 2;
      m.content = `Hello @[${member.id}:${member.name}], have you met @[3:Cal Rivers]?`;
    });
    set(1, (m) => {
      m.user_id = 3;
      m.type = 'image';
      m.content = 'The new studio';
      m.media_path = photoPath;
      m.width = 640;
      m.height = 480;
    });
    set(2, (m) => {
      m.user_id = 4;
      m.type = 'video';
      m.content = 'Walkthrough';
      m.media_path = 'seed/chat/video.mp4';
      m.thumbnail_path = thumbPath;
      m.duration_ms = VIDEO.durationMs;
      m.width = VIDEO.width;
      m.height = VIDEO.height;
    });
    set(3, (m) => {
      m.user_id = 5;
      m.type = 'audio';
      m.content = null;
      m.media_path = voicePath;
      m.duration_ms = VOICE_NOTE.durationMs;
      m.waveform = waveform;
      m.transcript = 'Quick voice note about Thursday.';
    });
    set(4, (m) => {
      m.user_id = 2;
      m.content = 'Replying to the photo: looks great!';
      m.reply_to_id = messages[at(1)]!.id;
    });
    set(5, (m) => {
      m.user_id = 3;
      m.content = 'Thanks everyone 🙏';
      m.reactions = new Map([
        ['❤️', [1, 2, 4]],
        ['🎉', [5]],
        ['👍', [6, 8]],
      ]);
    });
    set(6, (m) => {
      m.user_id = 4;
      m.is_deleted = true;
      m.content = null;
    });
    set(7, (m) => {
      m.user_id = 1;
      m.content = 'Edited: the meetup moved to 7pm.';
      m.edited_at = new Date(Date.parse(m.created_at) + 5 * MINUTE).toISOString();
    });
    set(8, (m) => {
      m.user_id = 8;
      m.content = 'Worth a read: https://example.org/guides/pricing';
      m.link_preview = {
        url: 'https://example.org/guides/pricing',
        title: 'A practical guide to pricing',
        description: 'How small studios set prices that last.',
        image_url: `${ctx.root}storage/${previewImage}`,
        site_name: 'Example Guides',
      };
    });
    set(9, (m) => {
      m.user_id = 2;
      m.content = 'Replying to a message that was deleted.';
      m.reply_to_id = messages[at(6)]!.id;
    });
    set(10, (m) => {
      m.user_id = DEFAULT_SEED.blockedUserId;
      m.content = 'A message from a member you blocked.';
    });
  }

  // Read state: some unread in most groups, 180 in the founders' circle.
  const unreadBy: Record<number, number> = { 1: 3, 2: 180, 3: 0, 6: 1, 7: 37, 8: 5 };
  for (const group of groups.values()) {
    if (!group.member_ids.has(member.id)) continue;
    const fromOthers = group.messages.filter((m) => m.user_id !== member.id && !m.is_deleted);
    const unread = unreadBy[group.id] ?? 0;
    const firstUnread = fromOthers[fromOthers.length - unread];
    const state = store.membership(member.id, group.id);
    state.read_up_to = unread > 0 && firstUnread ? firstUnread.id - 1 : (group.messages[group.messages.length - 1]?.id ?? 0);
    if (group.id === 8) state.level = 'mentions';
    if (group.id === 3) state.level = 'none';
  }

  // Topics.
  ['Introductions', 'Ask the community', 'Wins', 'Events', 'Hiring', 'Off-topic'].forEach((categoryName, index) => {
    store.categories.set(index + 1, { id: index + 1, name: categoryName });
  });
  store.reserveId('category', 6);

  // Posts: newest first from post 1 down; some with photos, one hidden, one by the blocked member,
  // and the member's own post 4 in the older shape, its three photos stored last first.
  const posts: PostRow[] = [];
  for (let i = 0; i < 40; i++) {
    const id = i + 1;
    const author = i === 5 ? DEFAULT_SEED.blockedUserId : i === 3 ? member.id : pick(everyone.filter((u) => u !== DEFAULT_SEED.blockedUserId));
    const photos = i % 4 === 2 ? 1 + (i % 3) : i === 0 ? 4 : i === 3 ? 3 : 0;
    const post: PostRow = {
      id,
      user_id: author,
      content: i === 7 ? `Shout-out to @[${member.id}:${member.name}] for the intro!` : pick(POST_LINES),
      post_category_id: i % 7 === 6 ? null : (i % 6) + 1,
      images: Array.from({ length: photos }, (_, k) => ({
        id: id * 10 + k,
        post_id: id,
        order: photos - 1 - k,
        path: image(`seed/posts/${id}-${k}.png`, 480, 360, id + k),
      })),
      like_user_ids: new Set(everyone.filter(() => rand() < 0.3)),
      created_at: iso(i * 7 * 60 * MINUTE + 30 * MINUTE),
      updated_at: iso(i * 7 * 60 * MINUTE + 30 * MINUTE),
      edited_at: i === 9 ? iso(i * 7 * 60 * MINUTE) : null,
      ...(i === 3 ? { older_shape: true } : {}),
    };
    store.posts.set(id, post);
    posts.push(post);
  }
  store.reserveId('post', 40);
  store.reserveId('post-image', 40 * 10 + 9);
  store.hiddenPosts.add(`${member.id}:12`);
  for (const [postId, hoursAgo] of [[2, 3], [9, 20], [15, 50]] as const) store.saves.set(`${member.id}:${postId}`, iso(hoursAgo * 60 * MINUTE));

  // Comments: three pages of threads on the busy post, a few on others.
  const regulars = everyone.filter((id) => id !== DEFAULT_SEED.blockedUserId);
  let commentId = 1;
  const addComment = (postId: number, userId: number, content: string, parentId: number | null, minutesAgo: number) => {
    const at = iso(minutesAgo * MINUTE);
    store.comments.set(commentId, { id: commentId, post_id: postId, parent_id: parentId, user_id: userId, content, created_at: at, updated_at: at, edited_at: null });
    return commentId++;
  };
  for (let i = 0; i < 40; i++) {
    const top = addComment(DEFAULT_SEED.busyPostId, pick(regulars), `Comment ${i + 1}: ${pick(CHAT_LINES)}`, null, 600 - i * 10);
    if (i % 5 === 0) {
      addComment(DEFAULT_SEED.busyPostId, pick(regulars), 'Agreed, well said.', top, 595 - i * 10);
      addComment(DEFAULT_SEED.busyPostId, member.id, `Thanks @[2:Bea Okafor]!`, top, 594 - i * 10);
    }
  }
  for (const post of posts.slice(1, 12)) {
    const top = addComment(post.id, pick(regulars), pick(CHAT_LINES), null, 300);
    addComment(post.id, pick(regulars), 'Replying to this one.', top, 290);
  }
  addComment(4, DEFAULT_SEED.blockedUserId, 'A comment from a member you blocked.', null, 100);
  store.reserveId('comment', commentId);

  // Notifications of every type, newest first, the first few unread.
  const kinds: Array<[NotificationTypeName | 'Unknown', Record<string, string | number | null>]> = [
    ['CommentOnPost', { post_id: 4, comment_id: 43, parent_id: null, commenter_id: 2, commenter_name: 'Bea Okafor', comment_text: 'Love this, @[3:Cal Rivers] take a look' }],
    ['ChatMention', { message_id: groups.get(7)!.messages[groups.get(7)!.messages.length - 20]!.id, sender_id: 2, sender_name: 'Bea Okafor', chat_group_id: 7, chat_group_name: "Members' lounge" }],
    ['NewEvent', { event_id: 1, event_name: 'Spring founders’ supper', event_type: 'in_person', url: 'https://example.org/events/spring-supper' }],
    ['EventReminder', { event_id: 2, event_name: 'Pricing masterclass', event_type: 'online', reminder_minutes: 15, url: '' }],
    ['DailyChatActivity', {}],
    ['PostMention', { post_id: 8, author_id: 3, author_name: 'Cal Rivers' }],
    ['CommentMention', { post_id: 1, comment_id: 3, parent_id: 1, commenter_id: 4, commenter_name: 'Dee Hart' }],
    ['CommentReply', { post_id: 1, comment_id: 2, parent_id: 1, replier_id: 5, replier_name: 'Eli Novak', comment_text: 'Agreed, well said.' }],
    ['Unknown', {}],
  ];
  for (let i = 0; i < 36; i++) {
    const [kind, fields] = kinds[i % kinds.length]!;
    if (kind === 'Unknown') {
      const id = `seed-${i + 1}`;
      store.notifications.set(id, { notification_id: id, user_id: member.id, type_id: 5, type: 'Unknown', created_at: iso(i * 90 * MINUTE), read_at: i < 12 ? null : iso(i * 80 * MINUTE), fields: {} });
      continue;
    }
    addNotification(ctx, member.id, kind, { ...fields }, iso(i * 90 * MINUTE));
  }
  let index = 0;
  for (const note of [...store.notifications.values()].sort((a, b) => (a.created_at < b.created_at ? 1 : -1))) {
    if (index++ >= 12) note.read_at ??= new Date(Date.parse(note.created_at) + 10 * MINUTE).toISOString();
  }
  addNotification(ctx, 2, 'DailyChatActivity', {});

  // Events.
  const eventTypes = [
    ['in_person', 'In person'],
    ['online', 'Online'],
  ] as const;
  for (let i = 0; i < 14; i++) {
    const startsAt = new Date(start + (i - 2) * 5 * DAY);
    const [type, typeLabel] = eventTypes[i % 2]!;
    const date = startsAt.toISOString().slice(0, 10);
    store.experiences.push({
      id: i + 1,
      slug: `event-${i + 1}`,
      title: ['Spring founders’ supper', 'Pricing masterclass', 'Studio tour', 'Breakfast briefing', 'Summer party', 'Pitch practice', 'Wine tasting'][i % 7]!,
      summary: 'An evening with members and partners.',
      type,
      type_label: typeLabel,
      category_labels: i % 3 === 0 ? ['Networking', 'Food'] : ['Learning'],
      image_url: `${ctx.root}storage/${image(`seed/events/${i + 1}.png`, 320, 180, i)}`,
      start_date: i === 13 ? null : date,
      start_time: '18:30',
      end_date: i === 13 ? null : date,
      end_time: '21:00',
      starts_at: i === 13 ? null : startsAt.toISOString(),
      date_range: i === 13 ? null : startsAt.toUTCString().slice(0, 16),
      time_range: '18:30 – 21:00',
      location: type === 'online' ? null : 'The Brindle Rooms',
      city: type === 'online' ? null : pick(['London', 'Leeds', 'Bristol']),
      is_virtual: type === 'online',
      price: i % 4 === 0 ? null : { currency: 'GBP', display: '£45', member_pence: 3600, member_display: '£36', member_discount_percent: 20 },
      capacity_status: i === 3 ? 'sold_out' : 'available',
      capacity_label: i === 3 ? 'Sold out' : 'Places left',
      is_sold_out: i === 3,
      is_emberline_early_access: i === 4,
      public_sale_at: i === 4 ? new Date(start + 3 * DAY).toISOString() : null,
      can_book: i !== 3 && i >= 2,
      has_ended: i < 2,
      is_featured: i === 2,
      url: `https://example.org/events/event-${i + 1}`,
    });
  }

  // Partners, across three pages, with accents and digits in their names.
  const partnerNames = [
    'Acorn Legal', 'Ashby Print', 'Birch & Vale', 'Bramble Coffee', 'Cobalt Cloud', 'Copperleaf Insurance', 'Dunmore Desks',
    'Évora Studio', 'Fennel Foods', 'Fjord Travel', 'Garnet Payroll', 'Harbour Health', 'Ivy Lane Florists', 'Juniper HR',
    'Kestrel Cars', 'Larch Accounting', 'Linden Letters', 'Marigold Events', 'Moorland Water', 'Nettle Web', 'Oakhurst Hotels',
    'Orchard Energy', 'Pebble Phones', 'Quill & Ink', 'Rowan Recruitment', 'Saffron Kitchens', 'Sorrel Spa', 'Tamarind Tea',
    'Thistle Bikes', 'Umber Audio', 'Vetch Vets', 'Willow Wealth', 'Xylo Music', 'Yarrow Yoga', 'Zephyr Air', '3D Forge',
    'ångström labs', 'Bramble Books', 'Cedar Coworking', 'Driftwood Design',
  ];
  // The last partner's logo and one of its pictures name files that were never stored,
  // as addresses that no longer load do.
  const brokenPartner = partnerNames.length - 1;
  partnerNames.forEach((companyName, i) => {
    const logo = i === brokenPartner ? `seed/partners/${i + 1}-gone.png` : image(`seed/partners/${i + 1}.png`, 128, 128, i);
    const attachments = i % 3 === 0 ? [image(`seed/partners/${i + 1}-brochure.png`, 300, 400, i + 1)] : [];
    if (i === brokenPartner) attachments.push(`seed/partners/${i + 1}-gone.jpg`);
    if (i % 5 === 0) {
      const path = `seed/partners/${i + 1}-terms.pdf`;
      storage.put(path, { bytes: termsPdf(companyName), contentType: 'application/pdf', ownerId: null });
      attachments.push(path);
    }
    store.partners.push({
      id: i + 1,
      company_name: companyName,
      location: i % 4 === 3 ? null : pick(['London', 'Leeds', 'Bristol', 'Online']),
      website_link: i % 6 === 5 ? null : `https://example.org/partners/${i + 1}`,
      logo_path: i % 7 === 6 ? null : logo,
      description: `${companyName} works with members across the country.`,
      quillfen_reward: i % 4 === 1 ? null : `${10 + (i % 4) * 5}% off for members`,
      contact_email: i % 5 === 4 ? null : `hello@partner${i + 1}.example.org`,
      locked: i % 9 === 8,
      upload_paths: attachments,
      created_at: iso((200 - i) * DAY),
    });
  });

  // Help questions, stored out of order; two share an order. Answers are HTML,
  // one with markup that a client must clean before showing it.
  store.faqs.push(
    { id: 3, order: 3, question: 'How do I change my e-mail address?', answer: '<p>Write to <a href="mailto:help@example.org">help@example.org</a> from your current address.</p>' },
    { id: 1, order: 1, question: 'What is Emberline?', answer: '<p><strong>Emberline</strong> is our paid membership. It includes:</p><ul><li>Early access to events</li><li>Partner offers</li></ul>' },
    { id: 2, order: 2, question: 'How do I mute a group?', answer: '<p>Open the group, choose <em>Notifications</em> and pick <strong>Off</strong>.</p>' },
    { id: 5, order: 2, question: 'Can I use Brindlemoor on several computers?', answer: '<p>Yes. Sign in on each one with the same e-mail address.</p>' },
    { id: 4, order: 4, question: 'Is this answer safe?', answer: '<p>It should be.<img src="x" onerror="alert(1)"><script>alert(2)</script></p><p><a href="javascript:alert(3)">A link</a></p>' },
  );

  store.perks = {
    perks: ['Early access to every event', '20% off partner offers', 'Members-only groups', 'Quarterly founders’ supper'],
    limits: ['One guest per event', 'Partner offers subject to availability'],
  };

  // The member blocked one member; a non-post entry shares the feed's first page.
  store.blocks.set(1, { id: 1, user_id: member.id, blocked_user_id: DEFAULT_SEED.blockedUserId, reason: null, created_at: iso(5 * DAY) });
  store.reserveId('block', 1);
  store.feedExtras.push({ position: 3, entry: { type: 'EVENT_PROMO', id: 2, title: 'Pricing masterclass' } });
}

/** A one-page PDF of the partner's offer terms, small but whole, so a viewer opens it. */
function termsPdf(companyName: string): Buffer {
  const text = `Member offer terms for ${companyName}`.replace(/[()\\]/g, '');
  const stream = `BT /F1 14 Tf 72 720 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let body = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(body.length);
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, '0')} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}
