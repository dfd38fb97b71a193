import { z } from 'zod';
import { flagDefault, flagSchema, idSchema, optionalNumberSchema, optionalTextSchema } from './conversions';

export const userSummarySchema = z.object({
  id: idSchema,
  name: optionalTextSchema,
  profile_image_url: optionalTextSchema,
  job_title: optionalTextSchema,
  company: optionalTextSchema,
  location: optionalTextSchema,
  bio: optionalTextSchema,
  is_partner: z.boolean().nullish(),
  has_emberline: flagDefault(false),
});
export type UserSummary = z.output<typeof userSummarySchema>;

export const membershipCrownSchema = z.looseObject({
  type: optionalTextSchema,
  years: optionalNumberSchema,
});
export type MembershipCrown = z.output<typeof membershipCrownSchema>;

export const userSchema = z.object({
  id: idSchema,
  name: optionalTextSchema,
  email: z.string(),
  profile_image: optionalTextSchema,
  profile_image_url: optionalTextSchema,
  mobile_number: optionalTextSchema,
  job_title: optionalTextSchema,
  company: optionalTextSchema,
  location: optionalTextSchema,
  bio: optionalTextSchema,
  accept_terms_and_privacy: flagDefault(false),
  profile_complete: flagDefault(false),
  notify_push_enabled: flagDefault(true),
  notify_email_updates: flagDefault(true),
  notify_sms_alerts: flagDefault(false),
  notify_mentions_replies: flagDefault(true),
  notify_messages: flagDefault(true),
  notify_promotions: flagDefault(false),
  membership_crown: membershipCrownSchema.nullish(),
  has_valid_subscription: flagDefault(false),
  has_emberline: flagDefault(false),
});
export type User = z.output<typeof userSchema>;

export const meSchema = z.object({
  user: userSchema,
  unread_count: idSchema.default(0),
});
export type Me = z.output<typeof meSchema>;

export const authResultSchema = z.object({
  user: userSchema,
  token: z.string(),
});
export type AuthResult = z.output<typeof authResultSchema>;

/** Body of the profile update, sent as the caller builds it. */
export interface ProfileUpdate {
  name?: string;
  profile_image?: string;
  mobile_number?: string;
  job_title?: string;
  company?: string;
  location?: string;
  bio?: string;
  accept_terms_and_privacy?: 0 | 1;
  notify_push_enabled?: 0 | 1;
  notify_email_updates?: 0 | 1;
  notify_sms_alerts?: 0 | 1;
  notify_mentions_replies?: 0 | 1;
  notify_messages?: 0 | 1;
  notify_promotions?: 0 | 1;
}

export const mentionableSchema = z.object({
  id: idSchema,
  name: optionalTextSchema,
  profile_image_url: optionalTextSchema,
  has_emberline: flagSchema.optional(),
});
export type Mentionable = z.output<typeof mentionableSchema>;

export const blockedUserSchema = z.object({
  id: idSchema,
  name: optionalTextSchema,
  profile_image_url: optionalTextSchema,
  has_emberline: flagDefault(false),
});
export type BlockedUser = z.output<typeof blockedUserSchema>;

export const blockSchema = z.object({
  id: idSchema,
  blocked_user_id: idSchema,
  created_at: optionalTextSchema,
  blocked_at: optionalTextSchema,
  blocked: blockedUserSchema.nullish(),
});
export type Block = z.output<typeof blockSchema>;
