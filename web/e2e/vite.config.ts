// Builds the browser-test fixture pages into e2e/.out, with the same settings
// as the web UI itself (nothing inlined, the same deployment values).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('fixtures'),
  base: '/',
  // The program's static files, for the pictures and fonts the fixtures show.
  publicDir: here('../public'),
  resolve: { alias: { '@deployment': here('../../config/deployment.json') } },
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    outDir: here('.out'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    rolldownOptions: {
      input: {
        index: here('fixtures/index.html'),
        upload: here('fixtures/upload.html'),
        cache: here('fixtures/cache.html'),
        gallery: here('fixtures/gallery.html'),
        'chat-bubbles': here('fixtures/chat-bubbles.html'),
        'live-sync': here('fixtures/live-sync.html'),
        'network-races': here('fixtures/network-races.html'),
        conversation: here('fixtures/conversation.html'),
        voice: here('fixtures/voice.html'),
        outbox: here('fixtures/outbox.html'),
      },
      // The query library marks its hooks "use client", which means nothing in a page bundle.
      onLog(level, log, handler) {
        if (log.code !== 'MODULE_LEVEL_DIRECTIVE') handler(level, log);
      },
    },
  },
  logLevel: 'warn',
});
