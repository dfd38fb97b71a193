import { describe, expect, it } from 'vitest';
import { ApiError } from './api-error';
import { retryUnlessRefused } from './query-client';

describe('the default retry rule', () => {
  it.each([
    ['a 400', new ApiError('x', 400), 0, false],
    ['a 404', new ApiError('x', 404), 0, false],
    ['a 499', new ApiError('x', 499), 0, false],
    ['a network failure', new ApiError('x', 0), 0, true],
    ['a network failure, second retry', new ApiError('x', 0), 1, true],
    ['a network failure, third retry', new ApiError('x', 0), 2, false],
    ['a 500', new ApiError('x', 500), 0, true],
    ['an answer that failed its record', new ApiError('Unexpected response from server.', 200), 1, true],
    ['some other error', new TypeError('x'), 0, true],
  ])('%s after %d failures before: retry %s', (_case, error, failureCount, expected) => {
    expect(retryUnlessRefused(failureCount as number, error)).toBe(expected);
  });
});
