#!/usr/bin/env node
// Each race between a fetch and a change of the chat caches, run many times
// against the local service with answers and realtime frames 100 ms ± 50 % on
// their way, nothing held: the change is made right after the fetch began, as
// on a member's network. Prints the misses per race (a miss: the change did
// not show once the fetch had landed).
//
//   node bench/races/run.mjs [--rounds N] [--json FILE]
//
// Needs web/'s packages (npm ci in web/). It is not part of the tests; the
// races themselves are web/src/chat/network-races.test.ts, which holds each
// answer on its way so that every race happens in every run.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJson } from '../lib/runner.mjs';

const web = fileURLToPath(new URL('../../web', import.meta.url));
const at = process.argv.indexOf('--rounds');
const rounds = at > 0 ? Number(process.argv[at + 1]) : 25;
if (!Number.isInteger(rounds) || rounds < 1) throw new Error('--rounds must be a whole number from 1');

const out = mkdtempSync(join(tmpdir(), 'brindlemoor-races-'));
const report = join(out, 'misses.json');
try {
  const run = spawnSync('npx', ['vitest', 'run', 'src/chat/network-races.test.ts'], {
    cwd: web,
    env: { ...process.env, RACE_ROUNDS: String(rounds), RACE_REPORT: report },
    stdio: ['ignore', 'inherit', 'inherit'],
    timeout: 60 * 60 * 1000,
  });
  if (run.status !== 0) throw new Error(`the races ended with ${run.status ?? run.signal}`);
  const result = JSON.parse(readFileSync(report, 'utf8'));
  const { base_ms, jitter } = result.network;
  console.log(`${result.rounds} rounds of each race, answers and frames ${base_ms} ms ± ${jitter * 100} %:`);
  for (const [race, misses] of Object.entries(result.misses)) console.log(`  ${String(misses).padStart(3)} / ${result.rounds} missed  ${race}`);
  writeJson({ time: new Date().toISOString(), ...result });
} finally {
  rmSync(out, { recursive: true, force: true });
}
