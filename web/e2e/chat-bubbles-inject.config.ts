// Builds the chat UI gallery as a single script and stylesheet (pictures
// inlined) for the desktop test, which runs it inside the program's own page:
//   npx vite build --config e2e/chat-bubbles-inject.config.ts --outDir <folder>
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('fixtures'),
  publicDir: false,
  resolve: { alias: { '@deployment': here('../../config/deployment.json') } },
  oxc: { jsx: { runtime: 'automatic' } },
  define: { 'process.env.NODE_ENV': '"production"' },
  build: {
    outDir: here('.out/inject'),
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    lib: {
      entry: here('fixtures/chat-bubbles-inject.tsx'),
      formats: ['iife'],
      name: 'chatBubbles',
      fileName: () => 'chat-bubbles.js',
      cssFileName: 'chat-bubbles',
    },
    rolldownOptions: {
      onLog(level, log, handler) {
        if (log.code !== 'MODULE_LEVEL_DIRECTIVE') handler(level, log);
      },
    },
  },
  logLevel: 'warn',
});
