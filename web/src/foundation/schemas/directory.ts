import { z } from 'zod';
import { flagDefault, idSchema, optionalNumberSchema, optionalTextSchema } from './conversions';

export const partnerSchema = z.object({
  id: idSchema,
  company_name: z.string(),
  location: optionalTextSchema,
  website_link: optionalTextSchema,
  company_logo_full: optionalTextSchema,
  description: z.string().default(''),
  quillfen_reward: optionalTextSchema,
  contact_email: optionalTextSchema,
  locked: flagDefault(false),
  uploads_full: z.array(z.string()).default(() => []),
  created_at: optionalTextSchema,
});
export type Partner = z.output<typeof partnerSchema>;

export const experiencePriceSchema = z.looseObject({
  currency: optionalTextSchema,
  display: optionalTextSchema,
  member_pence: optionalNumberSchema,
  member_display: optionalTextSchema,
  member_discount_percent: optionalNumberSchema,
});
export type ExperiencePrice = z.output<typeof experiencePriceSchema>;

export const experienceSchema = z.looseObject({
  id: idSchema,
  slug: optionalTextSchema,
  title: z.string().default(''),
  summary: optionalTextSchema,
  type: optionalTextSchema,
  type_label: optionalTextSchema,
  category_labels: z.array(z.string()).default(() => []),
  image_url: optionalTextSchema,
  start_date: optionalTextSchema,
  start_time: optionalTextSchema,
  end_date: optionalTextSchema,
  end_time: optionalTextSchema,
  starts_at: optionalTextSchema,
  date_range: optionalTextSchema,
  time_range: optionalTextSchema,
  location: optionalTextSchema,
  city: optionalTextSchema,
  is_virtual: z.boolean().nullish(),
  price: experiencePriceSchema.nullish(),
  capacity_status: optionalTextSchema,
  capacity_label: optionalTextSchema,
  is_sold_out: z.boolean().default(false),
  is_emberline_early_access: z.boolean().default(false),
  public_sale_at: optionalTextSchema,
  can_book: z.boolean().default(false),
  has_ended: z.boolean().default(false),
  is_featured: z.boolean().default(false),
  url: z.string(),
});
export type Experience = z.output<typeof experienceSchema>;

export const perksSchema = z.object({
  perks: z.array(z.string()).default(() => []),
  limits: z.array(z.string()).default(() => []),
});
export type Perks = z.output<typeof perksSchema>;

export const faqSchema = z.object({
  id: idSchema,
  order: optionalNumberSchema,
  question: z.string(),
  answer: z.string(),
});
export type Faq = z.output<typeof faqSchema>;
