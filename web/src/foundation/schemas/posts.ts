import { z } from 'zod';
import { flagDefault, idSchema, optionalNumberSchema, optionalTextSchema } from './conversions';
import { userSummarySchema, type UserSummary } from './users';

export const categorySchema = z.object({
  id: idSchema,
  name: z.string(),
});
export type Category = z.output<typeof categorySchema>;

export const postImageSchema = z.object({
  id: idSchema.optional(),
  post_id: optionalNumberSchema,
  order: optionalNumberSchema,
  image_path_url: z.string(),
});
export type PostImage = z.output<typeof postImageSchema>;

const postShape = {
  id: idSchema,
  content: optionalTextSchema,
  is_hidden: flagDefault(false),
  images: z.array(postImageSchema).default(() => []),
  post_category_id: optionalNumberSchema,
  category: categorySchema.nullish(),
  user_id: optionalNumberSchema,
  user: userSummarySchema,
  likes_count: idSchema.default(0),
  liked_by_user: flagDefault(false),
  comments_count: idSchema.default(0),
  created_at: optionalTextSchema,
  updated_at: optionalTextSchema,
  edited_at: optionalTextSchema,
  is_edited: flagDefault(false),
  is_saved: flagDefault(false),
  saved_at: optionalTextSchema,
};

export const postSchema = z.object(postShape);
export type Post = z.output<typeof postSchema>;

/** A feed entry: a post, or some other kind of entry that the feed leaves out. */
export const feedItemSchema = z.union([
  z.object({ ...postShape, type: z.literal('POST') }),
  z.looseObject({ type: z.string() }),
]);
export type FeedItem = z.output<typeof feedItemSchema>;

export interface Comment {
  id: number;
  post_id?: number | null;
  parent_id?: number | null;
  content: string;
  user_id?: number | null;
  user: UserSummary;
  children: Comment[];
  created_at?: string | null;
  updated_at?: string | null;
  edited_at?: string | null;
  is_edited: boolean;
  replies_count?: number | null;
}

export const commentSchema: z.ZodType<Comment> = z.object({
  id: idSchema,
  post_id: optionalNumberSchema,
  parent_id: optionalNumberSchema,
  content: z.string().default(''),
  user_id: optionalNumberSchema,
  user: userSummarySchema,
  get children() {
    return z.array(commentSchema).default(() => []);
  },
  created_at: optionalTextSchema,
  updated_at: optionalTextSchema,
  edited_at: optionalTextSchema,
  is_edited: flagDefault(false),
  replies_count: optionalNumberSchema,
});
