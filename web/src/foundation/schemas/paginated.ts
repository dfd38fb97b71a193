import { z } from 'zod';
import { idSchema } from './conversions';

/** The envelope of every page-numbered list; one bad record fails the page. */
export function paginatedSchema<T extends z.ZodType>(item: T) {
  return z.object({
    data: z.array(item),
    current_page: idSchema,
    last_page: idSchema,
    per_page: idSchema.optional(),
    total: idSchema.optional(),
  });
}

export interface Paginated<T> {
  data: T[];
  current_page: number;
  last_page: number;
  per_page?: number;
  total?: number;
}
