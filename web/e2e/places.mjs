// Where the browser tests find what they serve and what they are built for.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

/** The built web UI. */
export const DIST = fileURLToPath(new URL('../../dist', import.meta.url));
/** The fixture pages, built by e2e/vite.config.ts. */
export const FIXTURES = fileURLToPath(new URL('./.out', import.meta.url));
/** Screenshots kept for a person to look at. */
export const SHOTS = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
export const DEPLOYMENT = JSON.parse(readFileSync(fileURLToPath(new URL('../../config/deployment.json', import.meta.url)), 'utf8'));
/** The service root the pages are built for; the tests send its requests on to a service on a free port. */
export const BUILT_ROOT = new URL(DEPLOYMENT.service_root);
