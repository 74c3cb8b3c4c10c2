// Runs `corvana-report daily --json` on a case's files and gives the parsed
// output next to what the model expects.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dailyJson } from './model.mjs';

const OPTIONS = {
  roster: '--roster', delivery: '--delivery', afterSales: '--after-sales', lowScore: '--low-score',
  lfp: '--lfp', faultRepair: '--fault-repair',
};

export function writeCase(dir, texts) {
  mkdirSync(dir, { recursive: true });
  const args = ['daily'];
  for (const [key, option] of Object.entries(OPTIONS)) {
    const file = join(dir, `${key}.csv`);
    writeFileSync(file, texts[key], 'utf8');
    args.push(option, file);
  }
  return args;
}

export function runCommand(cli, dir, texts, dateText) {
  const args = [...writeCase(dir, texts), '--date', dateText, '--json'];
  let stdout;
  let status = 0;
  try {
    stdout = execFileSync(cli, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    if (typeof e.status !== 'number') throw e;
    stdout = e.stdout;
    status = e.status;
  }
  return { status, output: JSON.parse(stdout), args };
}

export const expected = (c) => dailyJson(c.tables, c.dateText);

// The key paths of a JSON value in document order, so that two values that
// are deep-equal can still be told apart by the order of their keys.
export function keyOrder(value, path = '') {
  if (Array.isArray(value)) return value.flatMap((v, i) => keyOrder(v, `${path}[${i}]`));
  if (value && typeof value === 'object') {
    return Object.entries(value).flatMap(([k, v]) => [`${path}.${k}`, ...keyOrder(v, `${path}.${k}`)]);
  }
  return [];
}
