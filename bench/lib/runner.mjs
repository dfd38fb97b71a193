// What the Node benchmarks share: where the repository and the web UI are,
// reading their options, building a page with the web UI's own Vite, the
// browser tests' helpers (Chromium, the static server, the local service) and
// writing the figures out.
//
// Nothing here loads web/'s packages until a runner asks for them, so the
// benchmarks that do not build a page need only their own packages.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const repo = join(dirname(fileURLToPath(import.meta.url)), '../..');
export const web = join(repo, 'web');
export const DEPLOYMENT_FILE = join(repo, 'config/deployment.json');

/** The deployment values the web UI is built with. */
export const readDeployment = () => JSON.parse(readFileSync(DEPLOYMENT_FILE, 'utf8'));

/** The value after `name` on the command line, or undefined. */
export function argument(name) {
  const index = process.argv.indexOf(name);
  return index > 0 ? process.argv[index + 1] : undefined;
}

/** The number after `--name` on the command line, or `fallback`. */
export function numberOption(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index > 0 ? Number(process.argv[index + 1]) : fallback;
}

/** With `--json FILE` on the command line, writes `record` to FILE. */
export function writeJson(record) {
  const file = argument('--json');
  if (file) writeFileSync(file, `${JSON.stringify(record, null, 2)}\n`);
}

/** The nearest-rank percentile `p` of ascending `sorted`; NaN when empty. */
export function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

const fromWeb = (path) => import(pathToFileURL(join(web, path)).href);

/** The browser tests' helpers: launch and WAIT_MS, startServer, startService and MEMBER_EMAIL. */
export async function browserTestHelpers() {
  const modules = await Promise.all(['browser', 'server', 'service'].map((name) => fromWeb(`e2e/${name}.mjs`)));
  return Object.assign({}, ...modules);
}

// A page outside web/ has no packages of its own: its imports of packages
// resolve as if made from the web UI's entry.
function webPackages(root) {
  return {
    name: 'web-packages',
    resolveId(source, importer, options) {
      if (!importer?.startsWith(root) || /^[./]/.test(source) || source.startsWith('@deployment')) return null;
      return this.resolve(source, join(web, 'src/main.tsx'), { ...options, skipSelf: true });
    },
  };
}

/**
 * Builds the page at `root` into `outDir` with web/'s Vite, for the web UI's
 * target and with `deployment` as its deployment values. `config` adds Vite
 * settings; its `build` is merged into the build settings.
 */
export async function buildPage({ root, outDir, deployment = DEPLOYMENT_FILE, build = {}, ...config }) {
  const vite = await fromWeb('node_modules/vite/dist/node/index.js');
  await vite.build({
    configFile: false,
    root,
    logLevel: 'warn',
    resolve: { alias: { '@deployment': deployment } },
    ...config,
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      ...build,
      rolldownOptions: {
        ...build.rolldownOptions,
        // The query library marks its hooks "use client", which means nothing in a page bundle.
        onLog(level, log, handler) {
          if (log.code !== 'MODULE_LEVEL_DIRECTIVE') handler(level, log);
        },
      },
    },
    plugins: root.startsWith(web + sep) ? [] : [webPackages(root)],
  });
}
