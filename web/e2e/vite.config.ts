// Builds the browser-test fixture pages into e2e/.out, with the same settings
// as the web UI itself (nothing inlined, the same deployment values).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('fixtures'),
  base: '/',
  publicDir: false,
  resolve: { alias: { '@deployment': here('../../config/deployment.json') } },
  build: {
    outDir: here('.out'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  logLevel: 'warn',
});
