// The lenient conversions that the service's answers need: ids arrive as
// numbers or numeric text, flags as booleans, 0/1 or "1"/"true", and some
// optional fields carry junk that must not fail a whole record.
import { z } from 'zod';

// The page's policy forbids eval: without this, the validator probes for it
// with `new Function` on its first parse, which the page reports as a violation.
z.config({ jitless: true });

/** A number after standard numeric conversion; must be finite; absent fails. */
export const idSchema = z.coerce.number();

/** Absent stays absent, null stays null, anything else as an id. */
export const optionalNumberSchema = idSchema.nullish();

export const optionalTextSchema = z.string().nullish();

export function toFlag(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0;
  if (typeof value === 'string') return value === '1' || value === 'true';
  return false;
}

/** Any value as a boolean; null and absent are false unless a default is given. */
export const flagSchema = z.preprocess(toFlag, z.boolean());

/** A flag whose absence means `fallback` (null still means false). */
export function flagDefault(fallback: boolean) {
  return flagSchema.default(fallback);
}

function toLenientInt(value: unknown): number | null {
  if (value === null || value === '') return null;
  const number = Number(value);
  return Number.isSafeInteger(number) ? number : null;
}

/** A whole number within the safe range, or null for anything that is not one. */
export const lenientIntSchema = z.preprocess(toLenientInt, z.number().nullable()).optional();

/** A string, null or absent; any other value becomes null. */
export const lenientTextSchema = z
  .preprocess((value) => (typeof value === 'string' ? value : null), z.string().nullable())
  .optional();

/** A list that keeps the elements that pass and drops the others; a non-list is empty. */
export function lenientArray<T extends z.ZodType>(element: T) {
  return z
    .preprocess((value) => (Array.isArray(value) ? value : []), z.array(z.unknown()))
    .transform((items) =>
      items.flatMap((item) => {
        const parsed = element.safeParse(item);
        return parsed.success ? [parsed.data as z.output<T>] : [];
      }),
    );
}
