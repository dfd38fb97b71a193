// Debian's Chromium driven by playwright-core, with a fresh profile each time.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

// Waits end as soon as their condition holds; the generous default leaves room for a small
// machine running the browser and desktop tests side by side.
export const WAIT_MS = 30_000;

/**
 * Checks a condition of the test's own (calls seen, the service's state) until
 * it gives a truthy value, which it returns, or the wait runs out. Between two
 * checks it runs `pause`: a short timer by default, a page's frame where the
 * condition follows the page.
 */
export async function until(check, what, pause = () => new Promise((resolve) => setTimeout(resolve, 25))) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause();
  }
}

export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'brindlemoor-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    timeout: 2 * WAIT_MS,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    ...options,
  });
  context.setDefaultTimeout(WAIT_MS);
  // A page load on a busy machine (the desktop tests run beside these) may take longer than a wait.
  context.setDefaultNavigationTimeout(2 * WAIT_MS);
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Records policy violations in the page before any of its scripts run. */
export async function watchViolations(context) {
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
}
