// Request bodies and query strings are checked with zod; every issue becomes a
// field error under its dotted path, answered as one 422.
import type { z } from 'zod';
import { invalid, type FieldErrors } from './errors';

export function parseOr422<T extends z.ZodType>(schema: T, value: unknown): z.output<T> {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  const errors: FieldErrors = {};
  for (const issue of result.error.issues) {
    const field = issue.path.length > 0 ? issue.path.map(String).join('.') : 'body';
    (errors[field] ??= []).push(issue.message);
  }
  throw invalid(errors);
}
