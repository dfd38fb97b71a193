// `npm run test:e2e`: builds the page and the fixtures when their sources are
// newer than the last build, then runs the browser tests with node's runner.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('..', import.meta.url));

function newest(path) {
  if (!existsSync(path)) return 0;
  const stat = statSync(path);
  if (!stat.isDirectory()) return stat.mtimeMs;
  return Math.max(stat.mtimeMs, ...readdirSync(path).map((name) => newest(join(path, name))));
}

function run(command, args) {
  const result = spawnSync(command, args, { cwd: web, stdio: 'inherit', timeout: 3_600_000 });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

const sources = Math.max(
  ...['src', 'public', 'index.html', 'vite.config.ts', 'package-lock.json', '../config/deployment.json'].map((p) =>
    newest(join(web, p)),
  ),
);
const page = join(web, '../dist/index.html');
if (!existsSync(page) || statSync(page).mtimeMs < sources) run('npm', ['run', 'build']);
const fixture = join(web, 'e2e/.out/index.html');
const fixtureSources = Math.max(sources, newest(join(web, 'e2e/fixtures')), newest(join(web, 'e2e/vite.config.ts')));
if (!existsSync(fixture) || statSync(fixture).mtimeMs < fixtureSources) {
  run('npx', ['vite', 'build', '--config', 'e2e/vite.config.ts']);
}
// Every browser test file in this folder, so a new one needs no entry here.
const tests = readdirSync(join(web, 'e2e'))
  .filter((name) => name.endsWith('.test.mjs'))
  .sort()
  .map((name) => `e2e/${name}`);
// Node's time-out covers each file as a whole too: it bounds a whole file, while
// every wait inside the tests has its own, shorter one.
run(process.execPath, ['--test', '--test-timeout=600000', '--test-concurrency=2', ...tests]);
