// The log of what pages said they have read, which tests of the pages read back.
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

it('records receipts and group reads in order, per group, until forgotten', async () => {
  const ids = c.service.ctx.store.groups.get(big)!.messages.slice(-3).map((m) => m.id);
  expect((await c.call('GET', '_dev/reads')).body.data).toEqual([]);
  await c.call('POST', `api/chat-groups/${big}/messages/read`, { token, body: { message_ids: ids } });
  await c.call('POST', 'api/chat-groups/1/read', { token });
  await c.call('POST', `api/chat-groups/${big}/read`, { token });
  // A refused request is not a read.
  expect((await c.call('POST', `api/chat-groups/${big}/messages/read`, { token, body: { message_ids: [] } })).status).toBe(422);

  const all = (await c.call('GET', '_dev/reads')).body.data;
  expect(all).toEqual([
    { user_id: 1, group_id: big, message_ids: ids },
    { user_id: 1, group_id: 1, message_ids: null },
    { user_id: 1, group_id: big, message_ids: null },
  ]);
  expect((await c.call('GET', `_dev/reads?group_id=${big}`)).body.data).toHaveLength(2);

  await c.call('DELETE', '_dev/reads');
  expect((await c.call('GET', '_dev/reads')).body.data).toEqual([]);
});
