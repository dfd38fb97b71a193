// The community pages of the built web UI in Debian's Chromium against the
// local community service: writing a post that survives a reload, its card's
// actions and clamp, the home page's two layouts and remembered view, jumping
// to a comment, and the partners directory across a reload. Screenshots of
// each page in both themes go to build/screenshots.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { SHOTS, startSignedIn } from './signed-in.mjs';

const BUSY_POST = 1;
// A 1×1 PNG: enough for the upload and the preview.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

describe('community pages against the local service', () => {
  let app;

  before(async () => {
    app = await startSignedIn({ width: 1280 });
    mkdirSync(SHOTS, { recursive: true });
  });

  after(() => app?.close());

  const signedIn = (path, options) => app.open(path, options);

  async function shoot(path, name, ready) {
    for (const theme of ['light', 'dark']) {
      const page = await signedIn(path, { theme });
      await ready(page);
      await page.screenshot({ path: `${SHOTS}/community-${name}-${theme}.png` });
      await page.close();
    }
  }

  const feed = (page) => page.locator('.home-feed .feed-list').first();

  it('a new post with two photos and a mention is kept across a reload, then posted, liked, saved and deleted', async () => {
    const page = await signedIn('/home');
    await feed(page).locator('.post-card').first().waitFor();
    await page.getByRole('button', { name: 'New post' }).click();
    const dialog = page.getByRole('dialog', { name: 'New post' });
    const text = dialog.getByRole('textbox', { name: 'Post text' });
    const words = `Kiln day ${Date.now()} with `;
    await text.fill(words);
    await text.pressSequentially('@Bea');
    await dialog.locator('.ui-mention-picker').getByText('Bea Okafor').first().waitFor();
    await text.press('Enter');
    await dialog.getByLabel('Category').selectOption({ label: 'Wins' });
    await dialog.locator('input[type=file]').setInputFiles([
      { name: 'one.png', mimeType: 'image/png', buffer: PNG },
      { name: 'two.png', mimeType: 'image/png', buffer: PNG },
    ]);
    await page.waitForFunction(() => document.querySelectorAll('.post-photo-tile img:not(.post-photo-pending)').length === 2);
    // Stored as it changes: the draft in local storage, the photos in IndexedDB.
    await page.waitForFunction(() => (localStorage.getItem(`tv.drafts.${localStorage.getItem('tv.email')}`) ?? '').includes('Kiln day'));
    await page.reload({ waitUntil: 'load' });

    await page.getByRole('button', { name: 'New post' }).click();
    assert.equal(await text.inputValue(), `${words}@Bea Okafor `);
    assert.equal(await dialog.getByLabel('Category').locator('option:checked').textContent(), 'Wins');
    await page.waitForFunction(() => document.querySelectorAll('.post-photo-tile img:not(.post-photo-pending)').length === 2);
    await dialog.getByRole('button', { name: 'Post', exact: true }).click();
    await page.getByText('Posted').waitFor();

    const card = feed(page).locator('.post-card', { hasText: words.trim() }).first();
    await card.waitFor();
    assert.equal(await card.locator('.text-mention').textContent(), '@Bea Okafor');
    assert.equal(await card.getByRole('button', { name: /^Open image/ }).count(), 2);
    assert.equal(await card.locator('.post-card-tag').textContent(), 'Wins');

    await card.getByRole('button', { name: 'Like' }).click();
    await card.locator('.post-card-liked', { hasText: '1' }).waitFor();
    await card.getByRole('button', { name: 'Save post' }).click();
    await page.getByText('Saved', { exact: true }).waitFor();
    assert.equal(await card.getByRole('button', { name: 'Unsave post' }).getAttribute('aria-pressed'), 'true');

    await card.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Delete post' }).click();
    await page.getByRole('dialog', { name: 'Delete this post?' }).getByRole('button', { name: 'Delete post' }).click();
    await page.getByText('Post deleted').waitFor();
    await card.waitFor({ state: 'detached' });
    const stored = await page.evaluate(() => localStorage.getItem(`tv.drafts.${localStorage.getItem('tv.email')}`));
    assert.ok(!stored || !stored.includes('Kiln day'), 'the draft is gone once posted');
    await page.close();
  });

  it('files dragged over the new post dialog show the overlay over all of it, and dropped on its footer they are added', async () => {
    for (const theme of ['light', 'dark']) {
      const page = await signedIn('/home', { theme });
      await page.getByRole('button', { name: 'New post' }).click();
      const dialog = page.getByRole('dialog', { name: 'New post' });
      await dialog.getByRole('button', { name: /Add photos/ }).and(page.locator(':enabled')).waitFor();
      const files = await page.evaluateHandle((png) => {
        const transfer = new DataTransfer();
        const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], 'dropped.png', { type: 'image/png' }));
        return transfer;
      }, PNG.toString('base64'));
      const footer = dialog.locator('.post-composer-footer');
      await footer.dispatchEvent('dragenter', { dataTransfer: files });
      await footer.dispatchEvent('dragover', { dataTransfer: files });
      const overlay = dialog.getByText('Drop photos to add');
      await overlay.waitFor();
      // Both boxes at one moment, once the dialog has ended its opening animation: read
      // apart while it still moves, they disagree by a few pixels.
      const gaps = await overlay.evaluate(async (shown) => {
        const around = shown.closest('.ui-modal');
        await Promise.all(around.getAnimations().map((animation) => animation.finished));
        const [inner, outer] = [shown.getBoundingClientRect(), around.getBoundingClientRect()];
        return { top: inner.top - outer.top, bottom: outer.bottom - inner.bottom };
      });
      assert.ok(gaps.top <= 8 && gaps.bottom <= 8, `the overlay covers the title bar and the footer: ${JSON.stringify(gaps)}`);
      await page.screenshot({ path: `${SHOTS}/community-new-post-drop-${theme}.png` });
      await footer.dispatchEvent('drop', { dataTransfer: files });
      await overlay.waitFor({ state: 'detached' });
      await dialog.locator('.post-photo-tile').waitFor();
      // Discarded, and gone from this computer's store before the next page opens.
      await dialog.getByRole('button', { name: 'Discard' }).click();
      await page.getByRole('button', { name: 'New post' }).click();
      await page.waitForFunction(() => document.querySelectorAll('.post-photo-tile').length === 0);
      await page.reload({ waitUntil: 'load' });
      await page.getByRole('button', { name: 'New post' }).click();
      await dialog.getByRole('button', { name: /Add photos/ }).and(page.locator(':enabled')).waitFor();
      assert.equal(await dialog.locator('.post-photo-tile').count(), 0);
      await page.close();
    }
  });

  it('the edit dialog of a post sent in the older shape shows its photos in order and starts on its topic', async () => {
    const OWN_POST = 4;
    const sent = (await app.service.call('GET', `api/posts/${OWN_POST}`, { token: app.token })).body.data;
    assert.equal(sent.post_category_id, undefined, 'the service sends the topic only as a record');
    const inOrder = [...sent.images].sort((a, b) => (a.order ?? 0) - (b.order ?? 0)).map((image) => image.image_path_url);
    assert.notDeepEqual(sent.images.map((image) => image.image_path_url), inOrder, 'the service sends the photos unsorted');
    const page = await signedIn(`/post/${OWN_POST}`);
    await page.locator('.post-card').getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Edit post' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit post' });
    await dialog.locator('.post-photo-tile img').nth(inOrder.length - 1).waitFor();
    assert.deepEqual(await dialog.locator('.post-photo-tile img').evaluateAll((images) => images.map((img) => img.src)), inOrder);
    await dialog.getByLabel('Category').locator('option', { hasText: sent.category.name }).waitFor({ state: 'attached' });
    assert.equal(await dialog.getByLabel('Category').locator('option:checked').textContent(), sent.category.name);
    assert.equal(await dialog.getByRole('button', { name: 'Save', exact: true }).isDisabled(), true);
    for (const theme of ['light', 'dark']) {
      await page.evaluate((t) => localStorage.setItem('tv.theme', t), theme);
      await page.reload({ waitUntil: 'load' });
      await page.locator('.post-card').getByRole('button', { name: 'More' }).click();
      await page.getByRole('menuitem', { name: 'Edit post' }).click();
      await dialog.locator('.post-photo-tile img').nth(inOrder.length - 1).waitFor();
      await page.waitForFunction(() => [...document.querySelectorAll('.post-photo-tile img')].every((img) => img.complete));
      await page.screenshot({ path: `${SHOTS}/community-edit-post-${theme}.png` });
    }
    await page.close();
  });

  it('12 lines stand whole and 13 clamp with "Read more"', async () => {
    const lines = (n) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n');
    const twelve = await app.service.call('POST', 'api/posts', { token: app.token, body: { content: lines(12), post_category_id: null, images: [] } });
    const thirteen = await app.service.call('POST', 'api/posts', { token: app.token, body: { content: lines(13), post_category_id: null, images: [] } });
    assert.ok(twelve.status < 300 && thirteen.status < 300);
    const page = await signedIn('/home');
    const card = (id) => page.locator('.post-card').filter({ has: page.locator(`text=line 1`) }).nth(id);
    await card(1).waitFor();
    assert.equal(await card(0).getByRole('button', { name: 'Read more' }).count(), 1, 'the 13-line post (newest) clamps');
    assert.equal(await card(1).getByRole('button', { name: 'Read more' }).count(), 0, 'the 12-line post stands whole');
    await page.close();
  });

  it('at 1180 px the rail holds five events and the topics; at 1179 px the strip and the topic menu', async () => {
    const page = await signedIn('/home', { width: 1180 });
    const rail = page.getByRole('complementary', { name: "What's on and topics" });
    await rail.locator('.experience-card').first().waitFor();
    assert.equal(await rail.locator('.experience-card').count(), 5);
    await rail.getByRole('navigation', { name: 'Topics' }).getByRole('button', { name: 'All posts' }).waitFor();
    await page.setViewportSize({ width: 1179, height: 860 });
    await rail.waitFor({ state: 'detached' });
    const strip = page.locator('.whats-on-strip');
    await strip.locator('.experience-card').nth(5).waitFor();
    await page.getByRole('button', { name: 'All topics' }).click();
    await page.getByRole('menuitemradio', { name: 'Wins' }).click();
    await strip.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('button', { name: 'Wins' }).count(), 1);
    await page.close();
  });

  it('the post search is 224 px wide at 1100 px and 176 px at 1099 px', async () => {
    const page = await signedIn('/home', { width: 1100 });
    const search = page.getByRole('search');
    const width = async () => (await search.boundingBox()).width;
    assert.equal(await width(), 224);
    await page.setViewportSize({ width: 1099, height: 860 });
    await page.waitForFunction(() => document.querySelector('[role="search"]').getBoundingClientRect().width === 176, null, { timeout: WAIT_MS });
    await page.close();
  });

  it('at the window’s default width and at 1180 px the event cards and the post search fit, or end in an ellipsis', async () => {
    for (const width of [1200, 1180, 1179]) {
      const page = await signedIn('/home', { width });
      await page.locator('.experience-card').nth(4).waitFor();
      // Every text that its card clips, with whether its own box ends it in an ellipsis
      // (a flex box cannot: its text is an anonymous item).
      const cut = await page.evaluate(() => {
        const found = [];
        for (const card of document.querySelectorAll('.experience-card')) {
          const walker = document.createTreeWalker(card, NodeFilter.SHOW_TEXT);
          for (let text = walker.nextNode(); text; text = walker.nextNode()) {
            if (text.textContent.trim() === '') continue;
            const range = document.createRange();
            range.selectNodeContents(text);
            let right = Infinity;
            for (let box = text.parentElement; box && box !== card.parentElement; box = box.parentElement) {
              if (getComputedStyle(box).overflowX !== 'visible') right = Math.min(right, box.getBoundingClientRect().right);
            }
            if (range.getBoundingClientRect().right <= right + 0.5) continue;
            const style = getComputedStyle(text.parentElement);
            const ellipsis = style.textOverflow === 'ellipsis' && !style.display.includes('flex');
            found.push({ text: text.textContent, ellipsis, time: text.parentElement.classList.contains('experience-time') });
          }
        }
        return found;
      });
      assert.deepEqual(cut.filter((text) => text.time || !text.ellipsis), [], `${width} px: cut without an ellipsis`);
      assert.ok(cut.length > 0 || width !== 1200, 'the test sees the long dates');
      const placeholder = await page.getByRole('textbox', { name: 'Search posts' }).evaluate((input) => {
        const style = getComputedStyle(input);
        const context = document.createElement('canvas').getContext('2d');
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return { needs: context.measureText(input.placeholder).width, room };
      });
      assert.ok(placeholder.needs <= placeholder.room, `${width} px: the placeholder fits (${JSON.stringify(placeholder)})`);
      await page.close();
    }
  });

  it('coming back from a post restores the tab, search, topic and scroll', async () => {
    const page = await signedIn('/home', { width: 1280 });
    await page.getByRole('navigation', { name: 'Topics' }).getByRole('button', { name: 'Ask the community' }).click();
    await feed(page).locator('.post-card').nth(2).waitFor();
    await page.locator('.home-scroll').evaluate((element) => (element.scrollTop = 300));
    const before = await page.locator('.home-scroll').evaluate((element) => element.scrollTop);
    await feed(page).locator('.post-card-text').nth(2).click();
    await page.waitForURL(/\/post\/\d+$/);
    await page.locator('.detail-header').getByRole('button', { name: 'Back' }).click();
    await page.waitForURL(/\/home$/);
    await feed(page).locator('.post-card').first().waitFor();
    await page.waitForFunction((top) => document.querySelector('.home-scroll')?.scrollTop === top, before);
    assert.equal(
      await page.getByRole('navigation', { name: 'Topics' }).getByRole('button', { name: 'Ask the community' }).getAttribute('aria-pressed'),
      'true',
    );
    await page.close();
  });

  it('a link to a reply on the third page of comments jumps there; a deleted one says so', async () => {
    const third = await app.service.call('GET', `api/posts/${BUSY_POST}/comments?page=3&per_page=15&threaded=1`, { token: app.token });
    const thread = third.body.data.data.find((comment) => comment.children.length > 0);
    assert.ok(thread, 'the seed has a thread on page 3');
    const reply = thread.children[0];
    const page = await signedIn(`/post/${BUSY_POST}?comment=${reply.id}&parent=${thread.id}`);
    const target = page.locator(`#comment-${reply.id}`);
    await target.waitFor();
    await page.locator(`#comment-${reply.id}.comment-highlight`).waitFor();
    const box = await target.boundingBox();
    const view = await page.locator('.detail-scroll').boundingBox();
    assert.ok(Math.abs(box.y + box.height / 2 - (view.y + view.height / 2)) < 60, 'the reply is centred');
    await page.locator(`#comment-${reply.id}.comment-highlight`).waitFor({ state: 'detached', timeout: WAIT_MS });

    const gone = await app.service.call('POST', 'api/comments', { token: app.token, body: { post_id: BUSY_POST, content: 'soon gone', parent_id: null } });
    assert.ok(gone.status < 300);
    let mine;
    for (let pageNumber = 1; !mine && pageNumber <= 4; pageNumber++) {
      const listed = await app.service.call('GET', `api/posts/${BUSY_POST}/comments?page=${pageNumber}&per_page=15&threaded=1`, { token: app.token });
      mine = listed.body.data.data.find((comment) => comment.content === 'soon gone');
    }
    assert.ok(mine, 'the new comment is listed');
    await app.service.call('DELETE', `api/comments/${mine.id}`, { token: app.token });
    await page.goto(`${app.server.origin}/post/${BUSY_POST}?comment=${mine.id}`, { waitUntil: 'load' });
    await page.getByRole('status').filter({ hasText: "That comment isn't available any more — it may have been deleted." }).waitFor();
    await page.close();
  });

  it('a partner chosen from the list is still open after a reload', async () => {
    const page = await signedIn('/partners');
    const row = page.locator('.partner-row').nth(2);
    const name = await row.locator('.partner-row-name').textContent();
    await row.click();
    await page.getByRole('heading', { name, level: 2 }).waitFor();
    await page.waitForURL(/\/partners\?id=\d+$/);
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('heading', { name, level: 2 }).waitFor();
    assert.ok(await page.evaluate(() => (localStorage.getItem('tv.partners.recent') ?? '').length > 2));
    await page.close();
  });

  it('below 1024 px "Back to directory" returns to the list where the member left it', async () => {
    const page = await signedIn('/partners', { width: 900 });
    const list = page.locator('.partners-list');
    await page.locator('.partner-row').nth(30).waitFor();
    await list.evaluate((element) => (element.scrollTop = 900));
    const row = page.locator('.partner-row').nth(20);
    const name = await row.locator('.partner-row-name').textContent();
    await row.click();
    await page.getByRole('heading', { name, level: 2 }).waitFor();
    assert.equal(await list.isVisible(), false, 'the detail takes the list’s place');
    await page.getByRole('button', { name: 'Back to directory' }).click();
    await page.locator('.partner-detail').waitFor({ state: 'detached' });
    assert.equal(await list.evaluate((element) => element.scrollTop), 900);
    await page.close();
  });

  it('in the dark theme a partner without a picture shows its initials on the avatar colours, a logo on white', async () => {
    const page = await signedIn('/partners', { theme: 'dark' });
    const row = page.locator('.partner-row', { hasText: 'Dunmore Desks' });
    await row.waitFor();
    const background = (locator) => locator.evaluate((element) => getComputedStyle(element).backgroundColor);
    const initials = await background(row.locator('.ui-avatar-initials'));
    assert.notEqual(initials, 'rgb(255, 255, 255)');
    assert.equal(initials, await page.evaluate(() => {
      const probe = document.createElement('span');
      probe.className = 'ui-avatar ui-avatar-initials';
      document.body.append(probe);
      const colour = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return colour;
    }));
    assert.equal(await background(page.locator('.partner-row', { hasText: 'Acorn Legal' }).locator('img.ui-avatar')), 'rgb(255, 255, 255)');
    await row.click();
    await page.locator('.partner-detail .ui-avatar-initials').waitFor();
    assert.equal(await background(page.locator('.partner-detail .ui-avatar-initials')), initials);
    await page.screenshot({ path: `${SHOTS}/community-partner-initials-dark.png` });
    await page.close();
  });

  it('two quick clicks on a post’s bookmark that the service refuses leave it not saved', async () => {
    const page = await signedIn('/home');
    const card = feed(page).locator('.post-card', { has: page.getByRole('button', { name: 'Save post' }) }).first();
    await card.waitFor();
    // The service refuses, slowly; the page takes in each refusal before the next one
    // reaches it, in the order the clicks sent them.
    const errors = () => page.evaluate(() => document.querySelectorAll('.ui-toast-error').length);
    const before = await errors();
    let answered = 0;
    await page.route('**/api/posts/*/save', async (route) => {
      if (route.request().method() === 'OPTIONS') return route.fallback();
      const turn = answered++;
      const url = new URL(route.request().url());
      const response = await route.fetch({ url: new URL(`${url.pathname}${url.search}`, app.service.root).href });
      if (turn > 0) await page.waitForFunction((n) => document.querySelectorAll('.ui-toast-error').length >= n, before + turn);
      await route.fulfill({ response });
    });
    await app.service.call('PUT', '_dev/faults', {
      body: { latency_ms: 300, latency_path: 'api/posts/', status: [{ path: 'api/posts/*', status: 500 }] },
    });
    try {
      const bookmark = card.locator('.post-card-save');
      await bookmark.click();
      await card.locator('.post-card-save[aria-pressed="true"]').waitFor();
      await bookmark.click();
      await page.waitForFunction((n) => document.querySelectorAll('.ui-toast-error').length === n + 2, before);
      assert.equal(answered, 2);
      assert.equal(await bookmark.getAttribute('aria-pressed'), 'false', 'not saved, as on the service');
    } finally {
      await app.service.call('DELETE', '_dev/faults');
    }
    await page.close();
  });

  it('a long search word wraps inside the feed column, in the status line and the empty state', async () => {
    const word = 'kilnfiredstoneware'.repeat(9);
    for (const theme of ['light', 'dark']) {
      const page = await signedIn('/home', { theme });
      await feed(page).locator('.post-card').first().waitFor();
      await page.getByRole('textbox', { name: 'Search posts' }).fill(word);
      await page.getByRole('status').filter({ hasText: 'Posts matching' }).waitFor();
      await page.getByText('No posts match').waitFor();
      // Where the text of each line ends, against the feed column's right edge.
      const overflow = await page.evaluate(() => {
        const column = document.querySelector('.home-feed').getBoundingClientRect();
        const ends = (element) => {
          const range = document.createRange();
          range.selectNodeContents(element);
          return Math.max(...[...range.getClientRects()].map((rect) => rect.right));
        };
        return {
          status: ends(document.querySelector('.home-status')) - column.right,
          empty: ends(document.querySelector('.home-feed .ui-empty-body')) - column.right,
          page: document.querySelector('.home-scroll').scrollWidth - document.querySelector('.home-scroll').clientWidth,
        };
      });
      assert.ok(overflow.status <= 0.5 && overflow.empty <= 0.5 && overflow.page <= 0, `the search stays in the column: ${JSON.stringify(overflow)}`);
      await page.screenshot({ path: `${SHOTS}/community-long-search-${theme}.png` });
      await page.close();
    }
  });

  it('pictures that do not load show a placeholder of their tile’s size, and a logo the initials', async () => {
    // A post with one picture and one with two, the first of each not a picture at all.
    const upload = async (name, bytes) => {
      const presigned = (await app.service.call('POST', 'api/generate-presigned-url', { token: app.token, body: { file_name: name } })).body.data;
      const put = await fetch(presigned.presigned_url, { method: 'PUT', headers: { 'Content-Type': 'image/png' }, body: bytes });
      assert.ok(put.ok, `uploaded ${name}`);
      return presigned.file_path;
    };
    const broken = await upload(`broken-${Date.now()}.png`, Buffer.from('not a picture'));
    const fine = await upload(`fine-${Date.now()}.png`, PNG);
    for (const [content, images] of [['One broken picture', [broken]], ['A broken picture and a fine one', [broken, fine]]]) {
      const made = await app.service.call('POST', 'api/posts', { token: app.token, body: { content, post_category_id: null, images } });
      assert.ok(made.status < 300);
    }
    for (const theme of ['light', 'dark']) {
      const page = await signedIn('/home', { theme });
      const single = feed(page).locator('.post-card', { hasText: 'One broken picture' });
      const pair = feed(page).locator('.post-card', { hasText: 'A broken picture and a fine one' });
      await single.locator('.tile-picture-missing').waitFor();
      await pair.locator('.tile-picture-missing').waitFor();
      await pair.locator('.post-card-tile img').evaluate((img) => img.decode());
      const [one, tiles] = await Promise.all([
        single.locator('.post-card-tile').boundingBox(),
        pair.locator('.post-card-tile').evaluateAll((all) => all.map((tile) => tile.getBoundingClientRect().toJSON())),
      ]);
      assert.ok(one.height > 200 && Math.abs(one.width / one.height - 16 / 9) < 0.05, `one broken picture keeps a picture's shape: ${JSON.stringify(one)}`);
      assert.deepEqual([tiles[0].width, tiles[0].height], [tiles[1].width, tiles[1].height], 'the broken tile is as large as the other');
      await single.scrollIntoViewIfNeeded();
      await page.screenshot({ path: `${SHOTS}/community-broken-pictures-${theme}.png` });

      await page.goto(`${app.server.origin}/partners?id=40`, { waitUntil: 'load' });
      const detail = page.locator('.partner-detail');
      await detail.getByRole('heading', { name: 'Driftwood Design', level: 2 }).waitFor();
      const logo = detail.locator('.partner-detail-logo');
      await detail.locator('.ui-avatar-initials.partner-detail-logo').waitFor();
      assert.equal(await logo.textContent(), 'DD');
      const logoBox = await logo.boundingBox();
      assert.deepEqual([logoBox.width, logoBox.height], [96, 96]);
      await page.locator('.partner-row', { hasText: 'Driftwood Design' }).locator('.ui-avatar-initials').waitFor();
      const attachments = detail.locator('.partner-attachments .partner-tile');
      await detail.locator('.partner-attachments .tile-picture-missing').waitFor();
      const sizes = await attachments.evaluateAll((all) => all.map((tile) => [tile.clientWidth, tile.clientHeight]));
      assert.equal(new Set(sizes.map(String)).size, 1, `every attachment tile is one size: ${JSON.stringify(sizes)}`);
      // Nowhere an image that failed and still stands as one.
      assert.equal(await page.evaluate(() => [...document.images].filter((img) => img.complete && img.naturalWidth === 0).length), 0);
      await page.screenshot({ path: `${SHOTS}/community-partner-broken-${theme}.png` });
      await page.close();
    }
  });

  it('looks right in both themes', async () => {
    await shoot('/home', 'home', (page) => feed(page).locator('.post-card img').first().waitFor());
    await shoot(`/post/${BUSY_POST}`, 'post', (page) => page.locator('.comment').first().waitFor());
    await shoot('/saved', 'saved', (page) => page.locator('.post-card').first().waitFor());
    await shoot('/partners?id=1', 'partners', (page) => page.locator('.partner-detail').waitFor());
    const violations = await (await signedIn('/home')).evaluate(() => window.__violations);
    assert.deepEqual(violations, []);
  });
});
