// A message that reaches the service late: its own time in the past, stored
// after every other message of the group and served with the newest page.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DEFAULT_SEED, startTestService, type TestClient } from './helpers';

let c: TestClient;
let token: string;
const big = DEFAULT_SEED.bigGroupId;

beforeAll(async () => {
  c = await startTestService();
  token = await c.signIn();
});
afterAll(async () => c.service.close());

it('keeps the given time, takes the next id and answers its record', async () => {
  const messages = c.service.ctx.store.groups.get(big)!.messages;
  const newestId = messages[messages.length - 1]!.id;
  const when = messages[messages.length - 10]!.created_at;
  const answer = await c.call('POST', '_dev/late-message', { body: { group_id: big, user_id: 2, content: 'Late', created_at: when } });
  expect(answer.status).toBe(200);
  expect(answer.body.data).toMatchObject({ content: 'Late', created_at: when, user: { id: 2 } });
  expect(answer.body.data.id).toBeGreaterThan(newestId);
  const page = await c.call('GET', `api/chat-groups/${big}/messages`, { token, query: { limit: 5, version: 2 } });
  expect(page.body.data.at(-1)).toMatchObject({ id: answer.body.data.id, created_at: when });
});

it.each([
  ['an unknown group', { group_id: 999_999, user_id: 2, content: 'x', created_at: '2026-01-01T10:00:00.000Z' }, 404],
  ['a time that is not one', { group_id: big, user_id: 2, content: 'x', created_at: 'yesterday' }, 422],
  ['no text', { group_id: big, user_id: 2, content: '', created_at: '2026-01-01T10:00:00.000Z' }, 422],
])('refuses %s', async (_name, body, status) => {
  expect((await c.call('POST', '_dev/late-message', { body })).status).toBe(status);
});
