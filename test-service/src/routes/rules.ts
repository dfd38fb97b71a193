// Field rules shared by the request bodies, with the texts members see.
import { z } from 'zod';

export const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const requiredText = (field: string, max: number) =>
  z
    .string({ error: `The ${field} field is required.` })
    .trim()
    .min(1, { error: `The ${field} field is required.` })
    .max(max, { error: `The ${field} may not be longer than ${max} characters.` });

export const optionalText = (field: string, max: number) =>
  z
    .string({ error: `The ${field} must be text.` })
    .max(max, { error: `The ${field} may not be longer than ${max} characters.` })
    .nullable()
    .optional();

export const id = (field: string) =>
  z.number({ error: `The ${field} must be a number.` }).int({ error: `The ${field} must be a whole number.` }).positive({
    error: `The ${field} must be a whole number.`,
  });

/** Switches arrive as 1 or 0 (booleans are taken too). */
export const switchValue = (field: string) =>
  z.union([z.literal(0), z.literal(1), z.boolean()], { error: `The ${field} must be 1 or 0.` }).transform((value) => value === 1 || value === true);

export const email = z
  .string({ error: 'The email field is required.' })
  .trim()
  .min(1, { error: 'The email field is required.' })
  .max(254, { error: 'The email may not be longer than 254 characters.' })
  .regex(EMAIL, { error: 'The email must be a valid email address.' });

/** An object body; anything else (a list, a text, nothing) reads as an empty object so that field rules report what is missing. */
export function objectBody(body: unknown): Record<string, unknown> {
  return typeof body === 'object' && body !== null && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
}
