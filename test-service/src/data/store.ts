// Everything the service knows, in memory. One store per running service;
// the seed fills it at start.
import type {
  BlockRow,
  CategoryRow,
  CommentRow,
  ExperienceRow,
  FaqRow,
  FeedExtraRow,
  GroupRow,
  MembershipState,
  MessageRow,
  NotificationRow,
  PartnerRow,
  PostRow,
  ReportRow,
  UserRow,
} from './types';

export interface ReadLogEntry {
  user_id: number;
  group_id: number;
  /** The ids of a receipt request; null for a whole-group read. */
  message_ids: number[] | null;
}

export class Store {
  readonly users = new Map<number, UserRow>();
  readonly groups = new Map<number, GroupRow>();
  /** Message id to its row, across all groups. */
  readonly messages = new Map<number, MessageRow>();
  /** "<userId>:<groupId>" to the member's state in that group. */
  private readonly memberships = new Map<string, MembershipState>();
  readonly notifications = new Map<string, NotificationRow>();
  readonly categories = new Map<number, CategoryRow>();
  readonly posts = new Map<number, PostRow>();
  readonly comments = new Map<number, CommentRow>();
  /** "<userId>:<postId>" to the time of saving. */
  readonly saves = new Map<string, string>();
  /** "<userId>:<postId>" of the posts a member has hidden. */
  readonly hiddenPosts = new Set<string>();
  readonly blocks = new Map<number, BlockRow>();
  readonly reports: ReportRow[] = [];
  readonly faqs: FaqRow[] = [];
  perks: { perks: string[]; limits: string[] } = { perks: [], limits: [] };
  readonly experiences: ExperienceRow[] = [];
  readonly partners: PartnerRow[] = [];
  readonly feedExtras: FeedExtraRow[] = [];
  /** Every read receipt and group read asked for, in order, for the tests to read back. */
  readonly readLog: ReadLogEntry[] = [];

  private readonly counters = new Map<string, number>();

  /** The next id of a kind of row; ids only grow. */
  nextId(kind: string): number {
    const next = (this.counters.get(kind) ?? 0) + 1;
    this.counters.set(kind, next);
    return next;
  }

  /** Makes sure later ids of a kind start after one given by the seed. */
  reserveId(kind: string, id: number): void {
    if ((this.counters.get(kind) ?? 0) < id) this.counters.set(kind, id);
  }

  userByEmail(email: string): UserRow | undefined {
    const wanted = email.toLowerCase();
    for (const user of this.users.values()) if (user.email.toLowerCase() === wanted) return user;
    return undefined;
  }

  membership(userId: number, groupId: number): MembershipState {
    const key = `${userId}:${groupId}`;
    let state = this.memberships.get(key);
    if (!state) {
      state = { read_up_to: 0, read_ids: new Map(), level: 'all' };
      this.memberships.set(key, state);
    }
    return state;
  }

  addMessage(message: MessageRow): void {
    const group = this.groups.get(message.chat_group_id);
    if (!group) throw new Error(`no group ${message.chat_group_id}`);
    const last = group.messages[group.messages.length - 1];
    if (last && last.id > message.id) throw new Error('messages must be added in id order');
    group.messages.push(message);
    this.messages.set(message.id, message);
    this.reserveId('message', message.id);
  }

  /** Ids of the members that `userId` has blocked. */
  blockedBy(userId: number): Set<number> {
    const ids = new Set<number>();
    for (const block of this.blocks.values()) if (block.user_id === userId) ids.add(block.blocked_user_id);
    return ids;
  }

  isSaved(userId: number, postId: number): boolean {
    return this.saves.has(`${userId}:${postId}`);
  }

  isHidden(userId: number, postId: number): boolean {
    return this.hiddenPosts.has(`${userId}:${postId}`);
  }

  /** Removes a member and everything that is theirs alone. */
  deleteUser(userId: number): void {
    this.users.delete(userId);
    for (const [id, post] of this.posts) if (post.user_id === userId) this.deletePost(id);
    for (const [id, comment] of this.comments) if (comment.user_id === userId) this.comments.delete(id);
    for (const [id, note] of this.notifications) if (note.user_id === userId) this.notifications.delete(id);
    for (const [id, block] of this.blocks) {
      if (block.user_id === userId || block.blocked_user_id === userId) this.blocks.delete(id);
    }
    for (const key of [...this.saves.keys()]) if (key.startsWith(`${userId}:`)) this.saves.delete(key);
    for (const key of [...this.hiddenPosts]) if (key.startsWith(`${userId}:`)) this.hiddenPosts.delete(key);
    for (const key of [...this.memberships.keys()]) if (key.startsWith(`${userId}:`)) this.memberships.delete(key);
    for (const group of this.groups.values()) group.member_ids.delete(userId);
    for (const post of this.posts.values()) post.like_user_ids.delete(userId);
  }

  deletePost(postId: number): void {
    this.posts.delete(postId);
    for (const [id, comment] of this.comments) if (comment.post_id === postId) this.comments.delete(id);
    for (const key of [...this.saves.keys()]) if (key.endsWith(`:${postId}`)) this.saves.delete(key);
    for (const key of [...this.hiddenPosts]) if (key.endsWith(`:${postId}`)) this.hiddenPosts.delete(key);
  }
}
