// Enter on a mention being typed, in the built web UI in Debian's Chromium
// against the local service with its mention search slowed down: while the
// picker still shows the rows of the query before ("@" alone lists Bea
// first), Enter waits for the answer to what was typed and takes its member.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { startSignedIn } from './signed-in.mjs';

const LATENCY_MS = 300;

const FIELDS = {
  'the post text': {
    path: '/home',
    search: 'api/mentionable-users',
    open: async (page) => {
      await page.getByRole('button', { name: 'New post' }).click();
      return page.getByRole('textbox', { name: 'Post text' });
    },
  },
  'the comment box': {
    path: '/post/1',
    search: 'api/mentionable-users',
    open: async (page) => page.getByRole('textbox', { name: 'Write a comment…' }),
  },
  'the chat composer': {
    path: '/chat/1',
    search: 'api/chat-groups/1/mentionable-users',
    open: async (page) => page.getByRole('textbox', { name: 'Message Welcome' }),
  },
};

describe('Enter on a mention while its search loads', () => {
  let app;
  before(async () => {
    app = await startSignedIn({ width: 1280 });
  });
  after(async () => {
    await app?.service.call('DELETE', '_dev/faults');
    await app?.close();
  });

  for (const [name, { path, search, open }] of Object.entries(FIELDS)) {
    for (const key of ['Enter', 'Tab']) {
      it(`${key} in ${name} takes the member of the query as typed`, async () => {
        await app.service.call('PUT', '_dev/faults', { body: { latency_ms: LATENCY_MS, latency_path: search } });
        const page = await app.open(path);
        const field = await open(page);
        await field.click();
        await field.pressSequentially('Hi @');
        const picker = page.getByRole('listbox', { name: 'People to mention' });
        await picker.getByRole('option', { name: 'Bea Okafor' }).waitFor();
        // Straight after the letters: the search for them has not even started.
        await field.pressSequentially('Dee');
        await field.press(key);
        await page.waitForFunction((el) => el.value !== 'Hi @Dee', await field.elementHandle(), { timeout: WAIT_MS });
        assert.equal(await field.inputValue(), 'Hi @Dee Hart ');
        await picker.waitFor({ state: 'detached' });
        await field.fill('');
        await page.close();
      });
    }
  }
});
