// Differential test of the weekly figures: random and handmade inputs go
// through `corvana-report weekly --json` and through the independent model in
// reference_weekly/rules.mjs; both must print the same report, key order
// included, or the same refusal.
// Usage: node e2e/reference_weekly.test.mjs <corvana-report> <source dir>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expectedWeekly } from './reference_weekly/rules.mjs';
import { assertTrimmed, randomCase, rng, writeCsv } from './reference_weekly/generate.mjs';
import { HANDMADE } from './reference_weekly/handmade.mjs';

const [cli] = process.argv.slice(2);
if (!cli) throw new Error('usage: reference_weekly.test.mjs <corvana-report> <source dir>');

const dir = mkdtempSync(join(tmpdir(), 'corvana-ref-weekly-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));

// Writes both tables, runs the command and returns its result with the expected report.
function run(name, c) {
  const r = c.rng ?? rng(1);
  const stats = writeCsv(r, c.stats);
  const details = writeCsv(r, c.details);
  assertTrimmed(stats.table);
  assertTrimmed(details.table);
  const statsFile = join(dir, `${name}-stats.csv`);
  const detailsFile = join(dir, `${name}-details.csv`);
  writeFileSync(statsFile, stats.text, 'utf8');
  writeFileSync(detailsFile, details.text, 'utf8');
  const args = ['weekly', '--kind', c.kind, '--stats', statsFile, '--details', detailsFile, '--json'];
  if (c.start !== undefined) args.push('--start', c.start);
  if (c.end !== undefined) args.push('--end', c.end);
  if (c.model !== undefined) args.push('--model', c.model);
  const out = spawnSync(cli, args, { encoding: 'utf8' });
  const expected = expectedWeekly({ ...c, stats: stats.table, details: details.table });
  return { out, expected, args };
}

function compare(name, c) {
  const { out, expected, args } = run(name, c);
  const where = `case ${name}: corvana-report ${args.join(' ')}`;
  assert.equal(out.signal, null, `${where}\n${out.stderr}`);
  let actual;
  try {
    actual = JSON.parse(out.stdout);
  } catch {
    assert.fail(`${where}\nnot JSON: ${out.stdout}\n${out.stderr}`);
  }
  assert.equal(out.status, expected.error === undefined ? 0 : 1, `${where}\nexit status; output ${out.stdout}`);
  assert.deepStrictEqual(actual, expected, where);
  assert.equal(JSON.stringify(actual), JSON.stringify(expected), `${where}: key order`);
  // Objects keep integer-like keys in numeric order whatever the text said,
  // so the order of the score keys is read from the text itself.
  for (const m of out.stdout.matchAll(/"(?:scoreCounts|modelScoreCounts)":\{([^}]*)\}/g)) {
    assert.deepEqual([...m[1].matchAll(/"([^"]*)":/g)].map((k) => k[1]), ['1', '2', '3', '4', '5'], `${where}: score keys`);
  }
}

for (const h of HANDMADE) {
  test(`handmade: ${h.name}`, h.todo ? { todo: h.todo } : {}, () => compare(h.name.replace(/\W+/g, '_'), h));
}

for (let seed = 1; seed <= 150; seed++) {
  const c = randomCase(seed);
  test(`random seed ${seed} (${c.kind})`, () => compare(`seed${seed}`, c));
}
