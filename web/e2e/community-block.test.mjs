// Blocking a member from one of their posts' own page, in Debian's Chromium
// against the local service with its answers slowed down: back on Home, neither
// the feed nor a topic feed visited earlier lists any of their posts, at no
// moment. A file of its own, since the block changes what its service shows.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { SHOTS, startSignedIn } from './signed-in.mjs';

const LATENCY_MS = 400;

describe('blocking a member from their post', () => {
  let app;

  before(async () => {
    app = await startSignedIn({ width: 1280 });
  });

  after(() => app?.close());

  it('leaves none of their posts on Home or in a topic seen before', async () => {
    const feed = (await app.service.call('GET', 'api/feed?page=1&per_page=15', { token: app.token })).body.data.data;
    const byAuthor = new Map();
    for (const entry of feed) {
      if (entry.type !== 'POST' || entry.user.id === 1) continue;
      byAuthor.set(entry.user.id, [...(byAuthor.get(entry.user.id) ?? []), entry]);
    }
    const [, posts] = [...byAuthor].sort((a, b) => b[1].length - a[1].length)[0];
    assert.ok(posts.length >= 3, 'an author with several posts on the first page');
    const author = posts[0].user;
    const topic = posts.find((post) => post.category)?.category;
    assert.ok(topic, 'one of their posts has a topic');

    const page = await app.open('/home');
    const cards = page.locator('.home-feed .post-card');
    const theirs = cards.filter({ has: page.locator('.post-card-name', { hasText: author.name }) });
    await theirs.nth(posts.length - 1).waitFor();
    const topics = page.getByRole('navigation', { name: 'Topics' });
    const label = topic.name.charAt(0).toUpperCase() + topic.name.slice(1).toLowerCase();
    const settled = page.locator('.home-feed .feed-list:not(.feed-list-stale) .post-card');
    await topics.getByRole('button', { name: label }).click();
    await settled.first().waitFor();
    await theirs.first().waitFor();
    await topics.getByRole('button', { name: 'All posts' }).click();
    await settled.first().waitFor();
    await theirs.nth(posts.length - 1).waitFor();

    await app.service.call('PUT', '_dev/faults', { body: { latency_ms: LATENCY_MS } });
    try {
      await theirs.first().locator('.post-card-text').click();
      await page.waitForURL(/\/post\/\d+$/);
      const card = page.locator('.detail-column .post-card');
      await card.getByRole('button', { name: 'More' }).click();
      const first = author.name.split(' ')[0];
      await page.getByRole('menuitem', { name: `Block ${first}` }).click();
      // The post page asks for no feed: the next answer is the one Home asks for again.
      const feedAsked = page.waitForResponse((response) => new URL(response.url()).pathname.endsWith('/api/feed'), { timeout: WAIT_MS });
      feedAsked.catch(() => {}); // a failure below speaks first
      await page.getByRole('dialog', { name: `Block ${author.name}?` }).getByRole('button', { name: 'Block', exact: true }).click();
      await page.waitForURL(/\/home$/);
      // From the first frame on Home until the refetch has landed, and after it.
      await cards.first().waitFor();
      assert.equal(await theirs.count(), 0, 'none of their posts on Home while the feed is asked for again');
      await feedAsked;
      await page.getByText(`${author.name} blocked`).waitFor();
      assert.equal(await theirs.count(), 0, 'none once the feed has come');

      await topics.getByRole('button', { name: label }).click();
      await cards.first().waitFor();
      assert.equal(await theirs.count(), 0, `none in ${label} as it is shown again`);
      await settled.first().waitFor();
      assert.equal(await theirs.count(), 0, `none in ${label}`);
      await page.screenshot({ path: `${SHOTS}/community-after-block-light.png` });
    } finally {
      await app.service.call('DELETE', '_dev/faults');
      await page.close();
    }
  });
});
