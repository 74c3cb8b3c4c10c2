// Opens the documents that corvana-report writes in a real Chromium and
// checks that the browser parses them into every table we wrote and that it
// serialises the report element back to exactly our characters.
// Usage: node e2e/document_roundtrip.mjs <corvana-report> <source dir>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [cli, src] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Chromium's start and one document's load, given time for a CI machine of
// two cores busy with a build beside it; it is usually done in a second or two.
const DUMP_MS = 90000;

function dumpDom(file) {
  const profile = mkdtempSync(join(tmpdir(), 'corvana-chromium-'));
  try {
    return execFileSync(chromium, [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, '--dump-dom', pathToFileURL(file).href,
    ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: DUMP_MS });
  } catch (error) {
    if (error.code !== 'ETIMEDOUT') throw error;
    throw new Error(`Chromium printed no DOM of ${file} within ${DUMP_MS / 1000} s`);
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}

const body = (html) => html.slice(html.indexOf('<body>') + 6, html.lastIndexOf('</body>'));
const count = (s, needle) => s.split(needle).length - 1;

function check(file, tables, images) {
  const ours = readFileSync(file, 'utf8');
  const dom = dumpDom(file);
  assert.equal(body(dom), body(ours), 'the browser re-serialises the report element unchanged');
  assert.equal(count(dom, '<table'), tables);
  assert.equal(count(dom, '<img src="data:image/png;base64,'), images);
  assert.match(dom, /<style>\n  \.feishu-report\{/);
}

const dir = mkdtempSync(join(tmpdir(), 'corvana-docs-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
const run = (args) => execFileSync(cli, args, { encoding: 'utf8' }).trim();
const daily = (name) => join(src, 'testdata/daily', name);
const weekly = (name) => join(src, 'testdata/weekly', name);

test('daily document opens in Chromium with its seven tables', () => {
  const out = join(dir, 'daily.html');
  run(['daily', '--roster', daily('roster.csv'), '--delivery', daily('delivery.csv'),
    '--after-sales', daily('after_sales.csv'), '--low-score', daily('low_score.csv'),
    '--lfp', daily('lfp.csv'), '--fault-repair', daily('fault_repair.csv'),
    '--date', '2025-11-03', '-o', out]);
  check(out, 7, 0);
  assert.match(readFileSync(out, 'utf8'), /data-copy-revision="daily-copy-v2"/);
});

test('delivery weekly document opens with its tables and both charts', () => {
  const out = join(dir, 'delivery.html');
  run(['weekly', '--kind', 'delivery', '--stats', weekly('cli_delivery_stats.csv'),
    '--details', weekly('cli_delivery_details.csv'), '-o', out]);
  check(out, 3, 2);
});

test('after-sales weekly document opens with its tables and the bar chart', () => {
  const out = join(dir, 'after_sales.html');
  run(['weekly', '--kind', 'afterSales', '--stats', weekly('cli_after_sales_stats.csv'),
    '--details', weekly('cli_after_sales_details.csv'), '-o', out]);
  check(out, 3, 1);
});
