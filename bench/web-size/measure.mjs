#!/usr/bin/env node
// Size of the built web UI: every file of dist/ raw, gzip and brotli (quality
// 11, 22-bit window, as the program's embedded table stores them), with totals
// for all files, for the scripts and for the main script the page loads.
//
//   node bench/web-size/measure.mjs [--dist DIR] [--json FILE]
//
// Prints a table; with --json also writes one JSON record (commit, time,
// totals, files) to FILE, to compare builds as the UI grows.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { argument, repo, writeJson } from '../lib/runner.mjs';

const dist = argument('--dist') ?? join(repo, 'dist');

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

function measure(path) {
  const bytes = readFileSync(path);
  return {
    path: `/${relative(dist, path).split(sep).join('/')}`,
    raw: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_LGWIN]: 22,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }).length,
  };
}

function sum(rows) {
  return rows.reduce((total, row) => ({ raw: total.raw + row.raw, gzip: total.gzip + row.gzip, brotli: total.brotli + row.brotli }), {
    raw: 0,
    gzip: 0,
    brotli: 0,
  });
}

let list;
try {
  list = files(dist).sort().map(measure);
} catch {
  console.error(`no built web UI in ${dist}: run "npm run build" in web/ first`);
  process.exit(1);
}

const page = readFileSync(join(dist, 'index.html'), 'utf8');
const mainPath = /<script[^>]*type="module"[^>]*src="([^"]+)"/.exec(page)?.[1] ?? null;
const main = list.find((row) => row.path === mainPath) ?? null;
const scripts = list.filter((row) => /\.m?js$/.test(row.path));

let commit;
try {
  commit = execFileSync('git', ['-C', repo, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
} catch {
  // Not a git checkout: the record has no commit.
  commit = null;
}

const record = {
  commit,
  measuredAt: new Date().toISOString(),
  fileCount: list.length,
  total: sum(list),
  scripts: { count: scripts.length, ...sum(scripts) },
  main: main && { path: main.path, raw: main.raw, gzip: main.gzip, brotli: main.brotli },
  files: list,
};

const line = (label, row) =>
  `${label.padEnd(44)} ${String(row.raw).padStart(10)} ${String(row.gzip).padStart(10)} ${String(row.brotli).padStart(10)}`;
console.log(`${'file'.padEnd(44)} ${'raw'.padStart(10)} ${'gzip'.padStart(10)} ${'brotli'.padStart(10)}`);
for (const row of list) console.log(line(row.path, row));
console.log(line(`total (${list.length} files)`, record.total));
console.log(line(`scripts (${scripts.length})`, record.scripts));
if (main) console.log(line(`main script ${main.path}`, main));

writeJson(record);
