// Creating a member at first sign-in and removing one with everything theirs.
import { isoNow, type ServiceContext } from '../context';
import { broadcastDeleted } from '../broadcast';
import type { UserRow } from './types';

export function blankUser(id: number, email: string, createdAt: string): UserRow {
  return {
    id,
    email,
    name: null,
    profile_image: null,
    mobile_number: null,
    job_title: null,
    company: null,
    location: null,
    bio: null,
    accept_terms_and_privacy: false,
    notify_push_enabled: true,
    notify_email_updates: true,
    notify_sms_alerts: false,
    notify_mentions_replies: true,
    notify_messages: true,
    notify_promotions: false,
    membership_crown: null,
    has_valid_subscription: false,
    has_emberline: false,
    is_partner: false,
    created_at: createdAt,
  };
}

/** The account that opening a sign-in link creates: no profile yet, in every open group. */
export function newUser(ctx: ServiceContext, email: string): UserRow {
  const user = blankUser(ctx.store.nextId('user'), email, isoNow(ctx));
  ctx.store.users.set(user.id, user);
  for (const group of ctx.store.groups.values()) if (!group.locked) group.member_ids.add(user.id);
  return user;
}

/** Removes the profile, posts and comments; the member's messages become tombstones for everyone. */
export function deleteAccount(ctx: ServiceContext, userId: number): void {
  const now = isoNow(ctx);
  for (const group of ctx.store.groups.values()) {
    for (const message of group.messages) {
      if (message.user_id !== userId || message.is_deleted) continue;
      message.is_deleted = true;
      message.updated_at = now;
      broadcastDeleted(ctx, message, null);
    }
  }
  ctx.auth.revokeAllFor(userId);
  ctx.store.deleteUser(userId);
}
