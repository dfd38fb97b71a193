// Search parameters as the router hands them to the validators: a value that
// reads as JSON (a number, true, false, null, quoted text, a list, an object)
// arrives as that value, anything else as text, and a repeated key as a list.
// Only a number that writes back as the same text counts as a number: the
// router's own parser would round "12345678901234567890" and turn "1e5" into
// 100000, and a validator that takes a number as its text (a sign-in code, a
// notification id) would then get a different text.
import { parseSearchWith, stringifySearchWith } from '@tanstack/react-router';

function parseExactJson(text: string): unknown {
  const value: unknown = JSON.parse(text);
  if (typeof value === 'number' && String(value) !== text) throw new SyntaxError('number written another way');
  return value;
}

export const parseSearch = parseSearchWith(parseExactJson);
export const stringifySearch = stringifySearchWith(JSON.stringify, parseExactJson);

/** Text, or a number as its text; anything else is absent. */
export function textParam(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  return undefined;
}

/** Text of at least one character (a number as its text); else absent. */
export function nonEmptyText(value: unknown): string | undefined {
  const text = textParam(value);
  return text ? text : undefined;
}

// Any address of another origin resolves to another origin against this base;
// a path of the program keeps it.
const PATH_BASE = 'http://in-app.invalid';

/**
 * A path of this program, or absent. Scheme-relative forms ("//host",
 * "/\host", with tabs or line breaks between the slashes, which address
 * parsers drop) and full addresses of any scheme are refused.
 */
export function safeRedirect(value: unknown): string | undefined {
  if (typeof value !== 'string' || !value.startsWith('/')) return undefined;
  if (value[1] === '/' || value[1] === '\\') return undefined;
  let url: URL;
  try {
    url = new URL(value, PATH_BASE);
  } catch {
    return undefined;
  }
  return url.origin === PATH_BASE ? value : undefined;
}

/** Absent or null stays absent; anything else becomes a number (text that is no number: NaN). */
export function numberParam(value: unknown): number | undefined {
  if (value === undefined || value === null) return undefined;
  return Number(value);
}

/** As `numberParam`, then absent for 0 and NaN. */
export function nonZeroNumber(value: unknown): number | undefined {
  const number = numberParam(value);
  return number === undefined || number === 0 || Number.isNaN(number) ? undefined : number;
}

/** As `nonZeroNumber`, considering only text and numbers. */
export function nonZeroNumberFromTextOrNumber(value: unknown): number | undefined {
  return typeof value === 'string' || typeof value === 'number' ? nonZeroNumber(value) : undefined;
}

/** True for a number that is not 0 and not NaN. */
export function isNonZero(value: number | undefined): value is number {
  return value !== undefined && value !== 0 && !Number.isNaN(value);
}
