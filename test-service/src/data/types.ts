// The service's own rows, kept in memory. Records sent to members are built
// from these by records.ts, per viewer.

export type NotificationLevel = 'all' | 'mentions' | 'none';
export type MessageType = 'text' | 'image' | 'video' | 'audio';

export interface UserRow {
  id: number;
  email: string;
  name: string | null;
  /** Stored object path of the profile picture, or null. */
  profile_image: string | null;
  mobile_number: string | null;
  job_title: string | null;
  company: string | null;
  location: string | null;
  bio: string | null;
  accept_terms_and_privacy: boolean;
  notify_push_enabled: boolean;
  notify_email_updates: boolean;
  notify_sms_alerts: boolean;
  notify_mentions_replies: boolean;
  notify_messages: boolean;
  notify_promotions: boolean;
  membership_crown: { type: string; years: number } | null;
  has_valid_subscription: boolean;
  has_emberline: boolean;
  is_partner: boolean;
  created_at: string;
}

export interface LinkPreviewRow {
  url: string;
  title: string | null;
  description: string | null;
  image_url: string | null;
  site_name: string | null;
}

export interface MessageRow {
  id: number;
  chat_group_id: number;
  user_id: number;
  type: MessageType;
  content: string | null;
  /** Stored object paths of the media and its poster. */
  media_path: string | null;
  thumbnail_path: string | null;
  duration_ms: number | null;
  waveform: number[] | null;
  width: number | null;
  height: number | null;
  transcript: string | null;
  reply_to_id: number | null;
  /** Reactions in the order they first appeared: emoji to the ids of members. */
  reactions: Map<string, number[]>;
  link_preview: LinkPreviewRow | null;
  edited_at: string | null;
  is_deleted: boolean;
  created_at: string;
  updated_at: string;
}

export interface GroupRow {
  id: number;
  name: string;
  description: string | null;
  locked: boolean;
  order: number;
  icon_path: string | null;
  member_ids: Set<number>;
  /** Sorted by id, oldest first. */
  messages: MessageRow[];
  created_at: string;
  updated_at: string;
}

/** One member's state in one group. */
export interface MembershipState {
  /** Every message up to this id counts as read. */
  read_up_to: number;
  /** Messages read one by one beyond `read_up_to`, with the time of the receipt. */
  read_ids: Map<number, string>;
  level: NotificationLevel;
}

export interface NotificationRow {
  notification_id: string;
  user_id: number;
  type_id: number;
  type: string;
  created_at: string;
  read_at: string | null;
  /** The type's own fields (post_id, sender_name, event_name, ...). */
  fields: Record<string, string | number | null>;
}

export interface CategoryRow {
  id: number;
  name: string;
}

export interface PostImageRow {
  id: number;
  post_id: number;
  order: number;
  path: string;
}

export interface PostRow {
  id: number;
  user_id: number;
  content: string | null;
  post_category_id: number | null;
  images: PostImageRow[];
  like_user_ids: Set<number>;
  created_at: string;
  updated_at: string;
  edited_at: string | null;
  // Sent as some older posts still come from the real service: the pictures in the
  // order they were stored (order 0 left out), the topic only as its record.
  older_shape?: boolean;
}

export interface CommentRow {
  id: number;
  post_id: number;
  parent_id: number | null;
  user_id: number;
  content: string;
  created_at: string;
  updated_at: string;
  edited_at: string | null;
}

export interface BlockRow {
  id: number;
  user_id: number;
  blocked_user_id: number;
  reason: string | null;
  created_at: string;
}

export interface ReportRow {
  id: number;
  user_id: number;
  content_type: string;
  content_id: number;
  reason: string;
  description: string | null;
  created_at: string;
}

export interface FaqRow {
  id: number;
  order: number;
  question: string;
  answer: string;
}

/** Events and partners are served as they are stored (open records). */
export type ExperienceRow = Record<string, unknown> & { id: number; title: string; url: string };

export interface PartnerRow {
  id: number;
  company_name: string;
  location: string | null;
  website_link: string | null;
  logo_path: string | null;
  description: string;
  quillfen_reward: string | null;
  contact_email: string | null;
  locked: boolean;
  upload_paths: string[];
  created_at: string;
}

export interface FeedExtraRow {
  /** Position among the newest posts on the first feed page. */
  position: number;
  entry: Record<string, unknown> & { type: string };
}
