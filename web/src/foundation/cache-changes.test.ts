import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { changeCache, fetchOutside, keepUntilSettled } from './cache-changes';

/** A query whose fetches the test answers by hand, with the list the service has at that moment. */
function setup() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  const key = ['list'] as const;
  const answers: Array<(rows: string[]) => void> = [];
  const fetch = () =>
    client.fetchQuery({ queryKey: key, queryFn: () => new Promise<string[]>((resolve) => answers.push(resolve)), staleTime: 0 });
  const add = (row: string) => changeCache<string[]>(client, key, (rows) => (rows.includes(row) ? rows : [...rows, row]));
  const rows = () => client.getQueryData<string[]>(key);
  return { client, key, answers, fetch, add, rows };
}

describe('changeCache', () => {
  it('applies a change again to what a fetch begun before it writes, once, and not to a later fetch', async () => {
    const { answers, fetch, add, rows } = setup();
    const first = fetch();
    add('a'); // waits for the first answer: nothing is cached yet
    answers.shift()!(['x']);
    await first;
    expect(rows()).toEqual(['x', 'a']);

    const again = fetch();
    add('b');
    answers.shift()!(['x', 'a', 'b']); // composed after the change: it holds it already
    await again;
    expect(rows()).toEqual(['x', 'a', 'b']);

    const later = fetch();
    answers.shift()!(['x']); // the service dropped a and b since: a fetch begun after them is right
    await later;
    expect(rows()).toEqual(['x']);
  });

  it('keeps a write’s changes for fetches begun before it is answered, and drops them when it fails', async () => {
    const { client, answers, fetch, add, rows } = setup();
    const seeded = fetch();
    answers.shift()!([]);
    await seeded;

    const [, settled] = keepUntilSettled(client, () => add('mine'));
    const during = fetch(); // begun after the change, before the service has it
    answers.shift()!([]);
    await during;
    expect(rows()).toEqual(['mine']);
    settled();
    const after = fetch();
    answers.shift()!(['mine']);
    await after;
    expect(rows()).toEqual(['mine']);

    const [, failed] = keepUntilSettled(client, () => add('refused'));
    const refetch = fetch();
    failed(new Error('refused'));
    answers.shift()!(['mine']);
    await refetch;
    expect(rows()).toEqual(['mine']);
  });

  it('applies the changes made during a fetch outside the cache to what it writes', () => {
    const { client, key, add, rows } = setup();
    client.setQueryData(key, ['old']);
    const outside = fetchOutside<string[]>(client, key);
    add('arrived');
    outside.write(['newest']);
    expect(rows()).toEqual(['newest', 'arrived']);
  });
});
