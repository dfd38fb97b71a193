// A connection kept open between two requests while the process was held up, as a busy
// machine holds it: the timers that came due meanwhile run before the next request is read.
import { afterEach, expect, it } from 'vitest';
import { startTestService, type TestClient } from './helpers';

let c: TestClient;
afterEach(async () => {
  await c?.service.close();
});

// An upload is sent once: a client cannot send it again when its connection turns out gone.
it('an upload on a connection left open while the process was held up for 6 s is answered', async () => {
  c = await startTestService();
  const token = await c.signIn();
  const presigned = await c.call('POST', 'api/generate-presigned-url', { token, body: { file_name: 'a.png' } });
  // Longer than the 5 s a Node server keeps an idle connection by default.
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 6000);
  const answer = await fetch(presigned.body.data.presigned_url, {
    method: 'PUT',
    body: Buffer.alloc(1000),
    headers: { 'Content-Type': 'image/png' },
    signal: AbortSignal.timeout(30_000),
  });
  expect(answer.status).toBe(200);
});
