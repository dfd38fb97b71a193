// The page's side of the channel must name the same commands and events as the
// contract that the native side is written against.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { OWN_COMMANDS } from './commands';
import { SHELL_EVENTS } from './event';

const contract = readFileSync(join(import.meta.dirname, '../../../platform/CHANNEL.md'), 'utf8');

function section(title: string): string {
  const start = contract.indexOf(`## ${title}`);
  expect(start, title).toBeGreaterThanOrEqual(0);
  const end = contract.indexOf('\n## ', start + 1);
  return contract.slice(start, end < 0 ? undefined : end);
}

function firstCells(text: string, pattern: RegExp): string[] {
  return text
    .split('\n')
    .map((line) => pattern.exec(line)?.[1])
    .filter((cell): cell is string => cell !== undefined);
}

describe('channel contract', () => {
  it('lists the same own commands', () => {
    const listed = firstCells(section("The program's own commands"), /^\|\s*`([a-z_]+)`\s*\|/);
    expect([...listed].sort()).toEqual([...OWN_COMMANDS].sort());
  });

  it('lists the same events from the shell', () => {
    const listed = firstCells(section('Events from the shell'), /^\|\s*"([^"]+)"\s*\|/);
    expect([...listed].sort()).toEqual(Object.values(SHELL_EVENTS).sort());
  });

  it('lists every command the shell modules call of each service it describes', () => {
    const listed = new Set<string>();
    const described = new Set<string>();
    for (const block of section('Service commands').split('\n### ').slice(1)) {
      const service = /^"([a-z-]+)"/.exec(block)?.[1];
      if (service) described.add(service);
      for (const cell of firstCells(block, /^\|([^|]*)\|/)) {
        for (const [, name] of cell.matchAll(/`([a-z_]+)`/g)) listed.add(`plugin:${service}|${name}`);
      }
    }
    const called = new Set<string>();
    for (const file of readdirSync(import.meta.dirname)) {
      if (!file.endsWith('.ts') || file.endsWith('.test.ts')) continue;
      const source = readFileSync(join(import.meta.dirname, file), 'utf8');
      for (const [, command, service] of source.matchAll(/'(plugin:([a-z-]+)\|[a-z_]+)'/g)) {
        if (described.has(service!)) called.add(command!);
      }
    }
    expect(called.size).toBeGreaterThan(0);
    expect([...called].filter((command) => !listed.has(command))).toEqual([]);
  });
});

