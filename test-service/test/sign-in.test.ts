// Sign-in by e-mailed link and code, read back from the loopback mailbox.
import { afterEach, describe, expect, it } from 'vitest';
import { CODE_TTL_MS, MAX_CODE_ATTEMPTS } from '../src/auth';
import { DEFAULT_SEED, PATIENCE_MS, startTestService, type TestClient } from './helpers';

let c: TestClient;
let clock = Date.parse('2026-03-01T10:00:00Z');
afterEach(async () => c?.service.close());

const send = (email: string) => c.call('POST', 'api/auth/send-magic-link', { body: { email } });
const swap = (email: string, code: string) => c.call('POST', 'api/auth/swap-code-for-token', { body: { email, code } });
const lastMail = async (email: string) => (await c.call('GET', `_dev/mailbox?email=${encodeURIComponent(email)}`)).body?.data;

describe('sign-in', () => {
  it('mails a brindlemoor: link with the code, which swaps once for a working token', async () => {
    c = await startTestService();
    expect((await send(DEFAULT_SEED.memberEmail)).body).toMatchObject({ success: true });
    const mail = await lastMail('MEMBER@brindlemoor.test');
    expect(mail.code).toMatch(/^[A-Z2-9]{8}$/);
    // A code of digits alone would reach the consume page as a number and be lost.
    expect(mail.code).toMatch(/[A-Z]/);
    const link = new URL(mail.link);
    expect(link.protocol).toBe('brindlemoor:');
    expect(`${link.host}${link.pathname}`).toBe('magic-link/consume');
    expect(link.searchParams.get('code')).toBe(mail.code);
    expect(link.searchParams.get('email')).toBe(DEFAULT_SEED.memberEmail);
    expect(mail.text).toContain(mail.code);

    const swapped = await swap(DEFAULT_SEED.memberEmail, ` ${mail.code.toLowerCase()} `);
    expect(swapped.status).toBe(200);
    expect(swapped.body.data.user).toMatchObject({ id: 1, email: DEFAULT_SEED.memberEmail, profile_complete: true });
    const me = await c.call('GET', 'api/users', { token: swapped.body.data.token });
    expect(me.body.data.user.id).toBe(1);

    const again = await swap(DEFAULT_SEED.memberEmail, mail.code);
    expect(again.status).toBe(401);
    expect(again.body.message).toMatch(/not valid/);
  });

  it('creates an account without a profile for a new address', async () => {
    c = await startTestService();
    const token = await c.signIn('someone.new@example.org');
    const me = await c.call('GET', 'api/users', { token });
    expect(me.body.data.user).toMatchObject({ email: 'someone.new@example.org', name: null, profile_complete: false, accept_terms_and_privacy: false });
    const done = await c.call('PATCH', 'api/users', { token, body: { name: 'Sam New', job_title: 'Baker', accept_terms_and_privacy: 1 } });
    expect(done.body.data.user.profile_complete).toBe(true);
    expect((await c.call('GET', 'api/chat-groups', { token })).body.data.data.length).toBeGreaterThan(0);
  });

  it.each([
    ['after 30 minutes', CODE_TTL_MS + 1, /expired/],
    ['just before 30 minutes', CODE_TTL_MS - 1, null],
  ])('codes expire: %s', async (_label, waited, refusal) => {
    c = await startTestService({ now: () => clock });
    await send(DEFAULT_SEED.memberEmail);
    const { code } = await lastMail(DEFAULT_SEED.memberEmail);
    clock += waited;
    const answer = await swap(DEFAULT_SEED.memberEmail, code);
    if (refusal) {
      expect(answer.status).toBe(401);
      expect(answer.body.message).toMatch(refusal);
    } else {
      expect(answer.status).toBe(200);
    }
  });

  it('a newer mail replaces the code, and wrong guesses use the code up', async () => {
    c = await startTestService();
    await send(DEFAULT_SEED.memberEmail);
    const first = (await lastMail(DEFAULT_SEED.memberEmail)).code;
    await send(DEFAULT_SEED.memberEmail);
    const second = (await lastMail(DEFAULT_SEED.memberEmail)).code;
    expect((await swap(DEFAULT_SEED.memberEmail, first)).status).toBe(first === second ? 200 : 401);

    await send(DEFAULT_SEED.otherEmail);
    const code = (await lastMail(DEFAULT_SEED.otherEmail)).code;
    for (let i = 0; i < MAX_CODE_ATTEMPTS; i++) expect((await swap(DEFAULT_SEED.otherEmail, 'WRONG123')).status).toBe(401);
    expect((await swap(DEFAULT_SEED.otherEmail, code)).status).toBe(401);
  });

  it('a code works only for the address it was sent to', async () => {
    c = await startTestService();
    await send(DEFAULT_SEED.memberEmail);
    const { code } = await lastMail(DEFAULT_SEED.memberEmail);
    expect((await swap(DEFAULT_SEED.otherEmail, code)).status).toBe(401);
  });

  it('the mailbox answers only loopback requests addressed to a loopback host', async () => {
    c = await startTestService();
    await send(DEFAULT_SEED.memberEmail);
    expect((await c.call('GET', `_dev/mailbox?email=nobody@example.org`)).status).toBe(404);
    // A page on another host name that resolves here (DNS rebinding) gets nothing.
    const { request } = await import('node:http');
    const status = await new Promise<number>((resolve, reject) => {
      const req = request(
        new URL(`_dev/mailbox?email=${DEFAULT_SEED.memberEmail}`, c.root),
        { headers: { Host: 'attacker.example:80' }, timeout: PATIENCE_MS },
        (res) => {
          res.resume();
          resolve(res.statusCode ?? 0);
        },
      );
      req.on('error', reject);
      req.end();
    });
    expect(status).toBe(403);
  });
});
