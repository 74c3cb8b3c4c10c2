// The reports of the WebAssembly build are those of the command line: the
// daily and weekly fixtures (testdata/daily, testdata/weekly) go through both,
// and the figures' JSON and the documents must match byte for byte.
//   CORVANA_WASM_DIR=build/wasm CORVANA_REPORT_CLI=build/native/corvana-report \
//     node --test workbench/wasm_reports.test.mjs
//
// The weekly article: the page draws the two charts itself, so the module's
// article carries no <img> elements; it must equal the article of the
// document that the command line writes once that document's <img> elements
// (its two inline PNG charts, one for the after-sales report) are taken out.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreIsBuilt, loadCore } from './wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');
const cli = path.resolve(process.env.CORVANA_REPORT_CLI || path.join(sourceDir, 'build', 'native', 'corvana-report'));
const dailyDir = path.join(sourceDir, 'testdata', 'daily');
const weeklyDir = path.join(sourceDir, 'testdata', 'weekly');

// Skipped without the WebAssembly build (ctest reports it as skipped on the
// text "corvana_core.mjs is not built"); under CI its absence is a failure.
const built = coreIsBuilt(wasmDir);
let skip = false;
if (!built && process.env.CI) {
  test('the WebAssembly build is present', () => {
    assert.fail(`the WebAssembly build is missing from ${wasmDir}; run make wasm first`);
  });
  skip = 'no WebAssembly build';
} else if (!built) {
  skip = `corvana_core.mjs is not built in ${wasmDir}`;
} else if (!existsSync(cli)) {
  test('the command line is present', () => assert.fail(`corvana-report is missing: ${cli}`));
  skip = 'no command line';
}
const core = built ? await loadCore(wasmDir) : null;

const outDir = mkdtempSync(path.join(tmpdir(), 'corvana-wasm-reports-'));
test.after(() => rmSync(outDir, { recursive: true, force: true }));

function runCli(args) {
  const r = spawnSync(cli, args, { encoding: 'utf8', cwd: outDir });
  if (r.error) throw r.error;
  return { code: r.status, out: r.stdout, err: r.stderr };
}

// The document the command line writes, or its refusal on stderr.
let documents = 0;
function cliDocument(args) {
  const file = path.join(outDir, `report-${++documents}.html`);
  const r = runCli([...args, '-o', file]);
  if (r.code !== 0) return { refusal: r.err };
  const html = readFileSync(file, 'utf8');
  rmSync(file);
  return { html };
}

// Parses every file as the upload slots do; releases the handles after `use`.
function withTables(dir, names, use) {
  const tables = names.map((name) => {
    const table = core.parseTable(new Uint8Array(readFileSync(path.join(dir, name))), name);
    assert.ok(table instanceof core.CsvTable, `${name}: ${table.error}`);
    return table;
  });
  try {
    return use(tables);
  } finally {
    for (const t of tables) t.delete();
  }
}

// ---- daily ------------------------------------------------------------------------

const LINE_OPTIONS = ['--delivery', '--after-sales', '--low-score', '--lfp', '--fault-repair'];
const DAILY_FILES = {
  roster: 'roster.csv',
  lines: ['delivery.csv', 'after_sales.csv', 'low_score.csv', 'lfp.csv', 'fault_repair.csv'],
};

const dailyCases = [
  { name: 'a date on the roster', date: '2025-11-03' },
  { name: 'another date on the roster, written with slashes', date: '2025/11/4' },
  { name: 'a date the roster has no column for', date: '2025-11-05', noDocument: '班表中未找到11月5日' },
  { name: 'a date that is not one', date: '11/03/2025', refuses: true },
  { name: 'a call list in the roster slot', date: '2025-11-03', roster: 'delivery.csv', refuses: true },
  { name: 'the roster in the delivery slot', date: '2025-11-03', lines: ['roster.csv', ...DAILY_FILES.lines.slice(1)],
    refuses: true },
  // The low-score slot takes any list with its two attempts.
  { name: 'the delivery list in the low-score slot', date: '2025-11-03',
    lines: ['delivery.csv', 'after_sales.csv', 'delivery.csv', 'lfp.csv', 'fault_repair.csv'] },
  { name: 'the low-score list in the fault-repair slot', date: '2025-11-03',
    lines: ['delivery.csv', 'after_sales.csv', 'low_score.csv', 'lfp.csv', 'low_score.csv'], refuses: true },
];

for (const c of dailyCases) {
  test(`daily: ${c.name}`, { skip }, () => {
    const roster = c.roster ?? DAILY_FILES.roster;
    const lines = c.lines ?? DAILY_FILES.lines;
    const args = ['daily', '--roster', path.join(dailyDir, roster)];
    lines.forEach((file, i) => args.push(LINE_OPTIONS[i], path.join(dailyDir, file)));
    args.push('--date', c.date);

    const result = withTables(dailyDir, [roster, ...lines], ([r, ...l]) => ({ ...core.dailyReport(r, l, c.date) }));
    const json = runCli([...args, '--json']);
    const document = cliDocument(args);

    assert.equal(json.code !== 0, Boolean(c.refuses), json.out);
    if (c.refuses) {
      // The command's {"error"} and the module's {error} agree.
      assert.deepEqual(result, JSON.parse(json.out));
      assert.equal(document.refusal, `${result.error}\n`);
      return;
    }
    assert.deepEqual(Object.keys(result), ['json', 'html']);
    assert.equal(`${result.json}\n`, json.out);
    if (c.noDocument) {
      assert.equal(result.html, '');
      assert.equal(JSON.parse(result.json).attendance.found, false);
      assert.equal(document.refusal, `${c.noDocument}\n`);
    } else {
      assert.ok(document.html, document.refusal);
      assert.equal(result.html, document.html);
    }
  });
}

test('daily: the report carries every line and the document its title', { skip }, () => {
  const result = withTables(dailyDir, [DAILY_FILES.roster, ...DAILY_FILES.lines], ([r, ...l]) =>
    core.dailyReport(r, l, '2025-11-03'));
  const figures = JSON.parse(result.json);
  assert.deepEqual(figures.lines.map((l) => l.label), ['交付', '售后', '随手评低分', 'LFP电池专项回收', '故障维修']);
  assert.ok(result.html.startsWith('<!doctype html><html><head><meta charset="utf-8"><title>2025/11/3</title>'));
});

test('daily: arguments that are not tables are a TypeError', { skip }, () => {
  withTables(dailyDir, [DAILY_FILES.roster, ...DAILY_FILES.lines], ([r, ...l]) => {
    assert.throws(() => core.dailyReport(r, l.slice(0, 4), '2025-11-03'), TypeError);
    assert.throws(() => core.dailyReport(r, [...l.slice(0, 4), 'x'], '2025-11-03'), TypeError);
    assert.throws(() => core.dailyReport({}, l, '2025-11-03'), TypeError);
  });
});

// ---- weekly -----------------------------------------------------------------------

const KINDS = {
  delivery: { stats: 'cli_delivery_stats.csv', details: 'cli_delivery_details.csv', images: 2 },
  afterSales: { stats: 'cli_after_sales_stats.csv', details: 'cli_after_sales_details.csv', images: 1 },
};

// start/end undefined: the proposed week (the command line proposes it when the
// options are left out, the module through proposeWeeklyRange).
const weeklyCases = [
  { name: 'delivery, proposed week', kind: 'delivery' },
  { name: 'after-sales, proposed week', kind: 'afterSales' },
  { name: 'delivery, one day', kind: 'delivery', start: '2025-06-08', end: '2025-06-08' },
  { name: 'delivery, model with blanks, dates with slashes', kind: 'delivery', start: '2025/6/3', end: '2025-06-09',
    model: ' QX5 ' },
  { name: 'delivery, model with a full-width blank inside', kind: 'delivery', start: '2025-06-01', end: '2025-06-09',
    model: 'RQ6\u3000X' },
  { name: 'after-sales, whole range', kind: 'afterSales', start: '2025-05-01', end: '2025-06-30' },
  { name: 'after-sales, no statistics day in the week', kind: 'afterSales', start: '2025-07-01', end: '2025-07-07' },
  { name: 'end before start', kind: 'delivery', start: '2025-06-08', end: '2025-06-07', model: '', refuses: true },
  { name: 'a start that is not a date', kind: 'afterSales', start: '六月', end: '2025-06-08', refuses: true },
  { name: 'a model that is only blanks', kind: 'delivery', start: '2025-06-02', end: '2025-06-08', model: '\u3000',
    refuses: true },
  { name: 'nothing to propose', kind: 'delivery', stats: 'cli_stats_no_calls.csv', refuses: true },
  { name: 'a call list in the statistics slot', kind: 'delivery', stats: 'cli_delivery_details.csv',
    start: '2025-06-02', end: '2025-06-08', refuses: true },
  { name: 'statistics in the delivery call-list slot', kind: 'delivery', details: 'cli_delivery_stats.csv',
    start: '2025-06-02', end: '2025-06-08', refuses: true },
  { name: 'statistics in the after-sales call-list slot', kind: 'afterSales', details: 'cli_after_sales_stats.csv',
    start: '2025-06-02', end: '2025-06-08', refuses: true },
];

for (const c of weeklyCases) {
  test(`weekly: ${c.name}`, { skip }, () => {
    const stats = c.stats ?? KINDS[c.kind].stats;
    const details = c.details ?? KINDS[c.kind].details;
    const model = c.model ?? 'RQ6';
    const args = ['weekly', '--kind', c.kind, '--stats', path.join(weeklyDir, stats),
                  '--details', path.join(weeklyDir, details), '--model', model];
    if (c.start !== undefined) args.push('--start', c.start, '--end', c.end);

    const result = withTables(weeklyDir, [stats, details], ([s, d]) => {
      let { start, end } = c;
      if (start === undefined) {
        const week = core.proposeWeeklyRange(c.kind, s, d);
        ({ start, end } = week ?? { start: '', end: '' });
      }
      return { ...core.weeklyReport(c.kind, s, d, start, end, model) };
    });
    const json = runCli([...args, '--json']);
    const document = cliDocument(args);

    assert.equal(json.code !== 0, Boolean(c.refuses), json.out);
    if (c.refuses) {
      assert.deepEqual(result, JSON.parse(json.out));
      assert.equal(document.refusal, `${result.error}\n`);
      return;
    }
    assert.deepEqual(Object.keys(result), ['json', 'articleHtml', 'barDrawing', 'pieDrawing']);
    assert.equal(`${result.json}\n`, json.out);

    // The command's document without its pictures holds the module's article.
    assert.ok(document.html, document.refusal);
    const images = document.html.match(/<img [^>]*>/g) ?? [];
    assert.equal(images.length, KINDS[c.kind].images);
    for (const image of images) assert.ok(image.startsWith('<img src="data:image/png;base64,'), image);
    const withoutImages = document.html.replace(/<img [^>]*>/g, '');
    const article = withoutImages.slice(withoutImages.indexOf('<article '), withoutImages.lastIndexOf('</article>') + 10);
    assert.equal(result.articleHtml, article);
    assert.ok(!result.articleHtml.includes('<img'));

    // The drawings the page replays: the bar chart with the counts of the seven
    // categories, the pie chart for the delivery report only.
    const figures = JSON.parse(result.json);
    const bar = JSON.parse(result.barDrawing);
    assert.deepEqual(bar[0], ['setSize', 1800, 940]);
    assert.ok(result.barDrawing.includes('["moveTo",281.2,70],["lineTo",281.2,413]'));
    const barTexts = bar.filter((op) => op[0] === 'fillText').map((op) => op[1]);
    for (const { category, count } of figures.feedbackCategories.slice(0, 7)) {
      assert.ok(barTexts.includes(category), category);
      assert.ok(barTexts.includes(String(count)), `${category} ${count}`);
    }
    if (c.kind === 'delivery') {
      const pie = JSON.parse(result.pieDrawing);
      assert.deepEqual(pie[0], ['setSize', 1520, 880]);
      assert.ok(pie.some((op) => op[0] === 'fillText' && op[1] === `${figures.model}整体服务评分分布`));
    } else {
      assert.equal(result.pieDrawing, '');
    }
  });
}

test('weekly: the proposed week is the command line\'s', { skip }, () => {
  for (const [kind, { stats, details }] of Object.entries(KINDS)) {
    const week = withTables(weeklyDir, [stats, details], ([s, d]) => core.proposeWeeklyRange(kind, s, d));
    const figures = JSON.parse(runCli(['weekly', '--kind', kind, '--stats', path.join(weeklyDir, stats),
                                       '--details', path.join(weeklyDir, details), '--json']).out);
    assert.deepEqual({ ...week }, { start: figures.startDate, end: figures.endDate }, kind);
  }
  const none = withTables(weeklyDir, ['cli_stats_no_calls.csv', KINDS.delivery.details],
                          ([s, d]) => core.proposeWeeklyRange('delivery', s, d));
  assert.equal(none, null);
});

test('weekly: model names are ordered by the page\'s comparison', { skip }, () => {
  withTables(weeklyDir, [KINDS.delivery.details], ([details]) => {
    const collator = new Intl.Collator('zh-CN');
    const names = core.listModelNames(details, collator.compare);
    assert.deepEqual([...names].sort(), ['QX5', 'RQ6', 'RQ6 X', '新RQ6']);
    assert.deepEqual(names, [...names].sort(collator.compare));
    // Only the sign counts, and it comes from the function given.
    const reversed = core.listModelNames(details, (a, b) => 100 * collator.compare(b, a));
    assert.deepEqual(reversed, [...names].reverse());
  });
});

test('weekly: model names agree with the native zh-CN collator', { skip }, () => {
  // testdata/weekly/model_names_expected.json is the order the native ICU
  // collator gives (checked by the native collator test).
  const expected = JSON.parse(readFileSync(path.join(weeklyDir, 'model_names_expected.json'), 'utf8'));
  withTables(weeklyDir, ['model_names.csv'], ([details]) => {
    assert.deepEqual(core.listModelNames(details, new Intl.Collator('zh-CN').compare), expected);
  });
});

test('weekly: arguments of the wrong kind are a TypeError', { skip }, () => {
  withTables(weeklyDir, [KINDS.delivery.stats, KINDS.delivery.details], ([s, d]) => {
    assert.throws(() => core.weeklyReport('monthly', s, d, '2025-06-02', '2025-06-08', 'RQ6'), TypeError);
    assert.throws(() => core.weeklyReport('delivery', 'stats', d, '2025-06-02', '2025-06-08', 'RQ6'), TypeError);
    assert.throws(() => core.proposeWeeklyRange('delivery', s, null), TypeError);
    assert.throws(() => core.listModelNames(d, 'zh-CN'), TypeError);
  });
});
