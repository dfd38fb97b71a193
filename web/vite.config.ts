import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The update tests need this page with another version: BRINDLEMOOR_VERSION_FILE then names
// the version file that every import of the shared one gets.
const versionFile = here('../config/version.json');
const otherVersionFile = process.env.BRINDLEMOOR_VERSION_FILE;
const otherVersion: Plugin = {
  name: 'other-version-file',
  enforce: 'pre',
  async resolveId(source, importer, options) {
    const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
    return resolved?.id === versionFile ? otherVersionFile : null;
  },
};

// Unit tests read dates and numbers alike on every machine: the test processes start
// with one time zone and one locale (a test may still set its own zone).
if (process.env.VITEST) {
  process.env.TZ = 'UTC';
  process.env.LANG = 'en_US.UTF-8';
  process.env.LC_ALL = 'en_US.UTF-8';
}

export default defineConfig({
  root: here('.'),
  base: '/',
  publicDir: here('public'),
  resolve: {
    alias: { '@deployment': here('../config/deployment.json') },
  },
  oxc: { jsx: { runtime: 'automatic' } },
  plugins: otherVersionFile ? [otherVersion] : [],
  server: { port: 1420, strictPort: true, fs: { allow: [here('..')] } },
  build: {
    outDir: here('../dist'),
    emptyOutDir: true,
    // The page's policy admits scripts from the own origin only: nothing may be inlined.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    rolldownOptions: {
      // Libraries mark their hooks "use client", which means nothing in a page bundle.
      onLog(level, log, handler) {
        if (log.code !== 'MODULE_LEVEL_DIRECTIVE') handler(level, log);
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: [here('vitest.setup.ts')],
    restoreMocks: true,
    unstubGlobals: true,
    // Some files start the local service and talk to it; a loaded two-core machine is slower.
    testTimeout: 15_000,
    hookTimeout: 30_000,
  },
});
