// The workbench of the WebAssembly build is that of the command line: the
// daily and weekly fixtures (testdata/daily, testdata/weekly) are loaded into
// a WorkbenchSession as the page loads them and passed to corvana-report, and
// the alerts and the export documents must match byte for byte.
//   CORVANA_WASM_DIR=build/wasm CORVANA_REPORT_CLI=build/native/corvana-report \
//     node --test wasm/workbench_wasm.test.mjs
//
// The weekly document: the page draws the two charts itself, so until it
// hands the images back the session's document carries no <img> elements; it
// must equal the document that the command line writes once that document's
// <img> elements (its two inline PNG charts, one for the after-sales report)
// are taken out.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreForTests } from './wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');
const cli = path.resolve(process.env.CORVANA_REPORT_CLI || path.join(sourceDir, 'build', 'native', 'corvana-report'));
const dailyDir = path.join(sourceDir, 'testdata', 'daily');
const weeklyDir = path.join(sourceDir, 'testdata', 'weekly');

// Skipped without the WebAssembly build (ctest reports it as skipped on the
// text "corvana_core.mjs is not built"); under CI its absence is a failure.
const loaded = await coreForTests(wasmDir, test);
let { skip } = loaded;
if (!skip && !existsSync(cli)) {
  test('the command line is present', () => assert.fail(`corvana-report is missing: ${cli}`));
  skip = 'no command line';
}
const { core } = loaded;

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

// A session of the page's kind, driven as the page drives it.
class Workbench {
  constructor(compare = new Intl.Collator('zh-CN').compare) {
    this.session = new core.WorkbenchSession(compare);
    this.take(JSON.parse(this.session.snapshot()));
  }

  // Keeps what an update brings: the markup only comes when it changed.
  take(update) {
    this.snapshot = update.snapshot;
    this.effects = update.effects;
    if (update.reportHtml !== null) this.reportHtml = update.reportHtml;
    return update;
  }

  // A finishSlotLoad's bytes go into a buffer the session lends, as the page
  // writes a picked file there.
  dispatch(action, bytes) {
    if (action.type === 'finishSlotLoad') {
      action = { buffer: 0, readFailed: false, ...action };
      if (bytes !== undefined) {
        action.buffer = this.session.lendBuffer(bytes.length);
        this.session.lentBytes(action.buffer).set(bytes);
      }
    }
    return this.take(JSON.parse(this.session.dispatch(JSON.stringify(action))));
  }

  // The stand-alone document, as a download hands it out.
  exportDocument() {
    const { effects } = this.dispatch({ type: 'downloadReportHtml' });
    assert.equal(effects.length, 1);
    assert.equal(effects[0].type, 'saveFile');
    return effects[0].content;
  }

  // A file picked for a slot: the load starts, the bytes are read, the load ends.
  load(slot, dir, name) {
    const startedIn = this.snapshot.mode;
    this.dispatch({ type: 'startSlotLoad', slot });
    return this.dispatch({ type: 'finishSlotLoad', slot, startedIn, fileName: name },
                         new Uint8Array(readFileSync(path.join(dir, name))));
  }

  release() {
    this.session.delete();
  }
}

function withWorkbench(use) {
  const workbench = new Workbench();
  try {
    return use(workbench);
  } finally {
    workbench.release();
  }
}

// ---- daily ------------------------------------------------------------------------

const LINE_OPTIONS = ['--delivery', '--after-sales', '--low-score', '--lfp', '--fault-repair'];
const LINE_SLOTS = ['dailyDelivery', 'dailyAfterSales', 'dailyLowScore', 'dailyLfp', 'dailyFaultRepair'];
const DAILY_FILES = {
  roster: 'roster.csv',
  lines: ['delivery.csv', 'after_sales.csv', 'low_score.csv', 'lfp.csv', 'fault_repair.csv'],
};

// refuses: the text of the alert that a slot raises, as the command line prints it.
const dailyCases = [
  { name: 'a date on the roster', date: '2025-11-03' },
  { name: 'another date on the roster, written with slashes', date: '2025/11/4' },
  { name: 'a date the roster has no column for', date: '2025-11-05', noDocument: '班表中未找到11月5日' },
  { name: 'a date that is not one', date: '11/03/2025', noDocument: '请选择正确的日报日期' },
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
    const document = cliDocument(args);

    withWorkbench((wb) => {
      // The date first and the lists in reverse order: the page takes them in any order.
      wb.dispatch({ type: 'setReportDate', date: c.date });
      let alert = '';
      [...lines].reverse().forEach((file, i) => {
        wb.load(LINE_SLOTS[lines.length - 1 - i], dailyDir, file);
        alert ||= wb.snapshot.alert;
      });
      wb.load('roster', dailyDir, roster);
      alert ||= wb.snapshot.alert;

      if (c.refuses) {
        assert.ok(alert, 'the session raises an alert');
        assert.equal(document.refusal, `${alert}\n`);
        assert.equal(wb.snapshot.preview, null);
        return;
      }
      assert.equal(alert, '');
      if (c.noDocument) {
        assert.equal(wb.snapshot.preview, null);
        assert.equal(document.refusal, `${c.noDocument}\n`);
        if (c.noDocument.startsWith('班表中未找到')) {
          assert.equal(wb.snapshot.settings.daily.attendance.detail, c.noDocument);
        }
        return;
      }
      assert.ok(document.html, document.refusal);
      assert.equal(wb.exportDocument(), document.html);
      assert.equal(wb.snapshot.emptyState, null);
    });
  });
}

test('daily: the preview carries the title, and copy and download hand out the document', { skip }, () => {
  withWorkbench((wb) => {
    wb.load('roster', dailyDir, DAILY_FILES.roster);
    DAILY_FILES.lines.forEach((file, i) => wb.load(LINE_SLOTS[i], dailyDir, file));
    wb.dispatch({ type: 'setReportDate', date: '2025-11-03' });
    const { preview } = wb.snapshot;
    assert.equal(preview.title, '2025/11/3');
    assert.equal(preview.elementId, 'report-preview');
    assert.ok(wb.reportHtml.startsWith('<article class="feishu-report daily-report"'));
    const exported = wb.exportDocument();
    assert.ok(exported.startsWith('<!doctype html><html><head><meta charset="utf-8"><title>2025/11/3</title>'));
    assert.ok(exported.includes(wb.reportHtml));

    wb.dispatch({ type: 'copyReport' });
    assert.deepEqual(wb.effects, [{ type: 'copyToClipboard', html: exported, elementId: 'report-preview',
                                    reportSelector: '.feishu-report' }]);
    const copied = wb.dispatch({ type: 'copyFinished', state: 'done' });
    assert.equal(wb.snapshot.preview.copyText, '已复制，去飞书粘贴');
    assert.equal(copied.reportHtml, null, 'the markup crosses only when it changes');
    wb.dispatch({ type: 'downloadReportHtml' });
    assert.deepEqual(wb.effects, [{ type: 'saveFile', fileName: '2025-11-3.html', mimeType: 'text/html;charset=utf-8',
                                    content: exported }]);
  });
});

test('daily: a file keeps every byte-order mark and character through the boundary', { skip }, () => {
  withWorkbench((wb) => {
    const name = '\uFEFF班表 <1>.csv';
    wb.dispatch({ type: 'startSlotLoad', slot: 'roster' });
    assert.equal(wb.snapshot.slots[0].loading, true);
    wb.dispatch({ type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: name },
                new Uint8Array(readFileSync(path.join(dailyDir, DAILY_FILES.roster))));
    assert.equal(wb.snapshot.slots[0].fileName, name);
    assert.equal(wb.snapshot.slots[0].loading, false);
  });
});

test('daily: malformed actions and unknown buffers are a TypeError', { skip }, () => {
  withWorkbench((wb) => {
    assert.throws(() => wb.dispatch({ type: 'noSuchAction' }), TypeError);
    assert.throws(() => wb.dispatch({ type: 'switchMode', mode: 'monthly' }), TypeError);
    assert.throws(() => wb.session.dispatch('not json'), TypeError);
    assert.throws(() => wb.session.dispatch(JSON.stringify({ type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily',
                                                            fileName: 'a.csv' })), /action.buffer: missing/);
    assert.throws(() => wb.dispatch({ type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: 'a.csv',
                                      buffer: 99 }), TypeError);
    assert.throws(() => wb.session.lentBytes(99), TypeError);
    assert.throws(() => wb.session.lendBuffer(-1), TypeError);
    // A buffer is handed over once.
    const buffer = wb.session.lendBuffer(3);
    wb.session.lentBytes(buffer).set([0x61, 0x2c, 0x62]);
    wb.dispatch({ type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: 'a.csv', buffer });
    assert.throws(() => wb.session.lentBytes(buffer), TypeError);
    // A file the browser could not read: its buffer is given back, nothing is loaded.
    const unread = wb.session.lendBuffer(10);
    wb.dispatch({ type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: 'a.csv', buffer: unread,
                  readFailed: true });
    assert.equal(wb.snapshot.alert, '文件读取失败');
    assert.throws(() => wb.session.lentBytes(unread), TypeError);
  });
});

// ---- weekly -----------------------------------------------------------------------

const KINDS = {
  delivery: { stats: 'cli_delivery_stats.csv', details: 'cli_delivery_details.csv', images: 2 },
  afterSales: { stats: 'cli_after_sales_stats.csv', details: 'cli_after_sales_details.csv', images: 1 },
};

// start/end undefined: the proposed week (the command line and the session
// both propose it when the second table arrives).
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
    const json = runCli([...args, '--json']);
    const document = cliDocument(args);
    assert.equal(json.code !== 0, Boolean(c.refuses), json.out);

    withWorkbench((wb) => {
      wb.dispatch({ type: 'switchMode', mode: c.kind });
      let alert = '';
      wb.load('stats', weeklyDir, stats);
      alert ||= wb.snapshot.alert;
      wb.load('details', weeklyDir, details);
      alert ||= wb.snapshot.alert;
      if (c.start !== undefined) {
        wb.dispatch({ type: 'setStartDate', date: c.start });
        wb.dispatch({ type: 'setEndDate', date: c.end });
      }
      if (c.kind === 'delivery') wb.dispatch({ type: 'setModelName', name: model });
      if (!alert) {
        wb.dispatch({ type: 'generateWeeklyReport' });
        alert = wb.snapshot.alert;
      }

      if (c.refuses) {
        assert.ok(alert, 'the session raises an alert');
        assert.deepEqual({ error: alert }, JSON.parse(json.out));
        assert.equal(document.refusal, `${alert}\n`);
        assert.equal(wb.snapshot.preview, null);
        return;
      }
      const figures = JSON.parse(json.out);
      assert.equal(alert, '');
      const generated = wb.effects;
      assert.equal(wb.snapshot.preview.title, figures.title);
      assert.equal(wb.snapshot.dashboard.cards[0].label, '外呼量');

      // A save asked for before the charts arrive is held for them.
      assert.ok(document.html, document.refusal);
      const images = document.html.match(/<img [^>]*>/g) ?? [];
      assert.equal(images.length, KINDS[c.kind].images);
      for (const image of images) assert.ok(image.startsWith('<img src="data:image/png;base64,'), image);
      assert.deepEqual(wb.dispatch({ type: 'downloadReportHtml' }).effects, []);

      // The generation asks for a scroll to the preview and for the charts.
      assert.deepEqual(generated.map((e) => e.type), ['scrollIntoView', 'renderCharts']);
      assert.deepEqual(generated[0], { type: 'scrollIntoView', delayMs: 80, elementId: 'report-preview' });
      const { reportId, bar, pie } = generated[1];
      assert.deepEqual(bar[0], ['setSize', 1800, 940]);
      assert.ok(JSON.stringify(bar).includes('["moveTo",281.2,70],["lineTo",281.2,413]'));
      const barTexts = bar.filter((op) => op[0] === 'fillText').map((op) => op[1]);
      for (const { category, count } of figures.feedbackCategories.slice(0, 7)) {
        assert.ok(barTexts.includes(category), category);
        assert.ok(barTexts.includes(String(count)), `${category} ${count}`);
      }
      if (c.kind === 'delivery') {
        assert.deepEqual(pie[0], ['setSize', 1520, 880]);
        assert.ok(pie.some((op) => op[0] === 'fillText' && op[1] === `${figures.model}整体服务评分分布`));
      } else {
        assert.equal(pie, null);
      }

      // The images handed back take the place of the command's pictures.
      const bars = 'data:image/png;base64,QkFS';
      const pies = c.kind === 'delivery' ? 'data:image/png;base64,UElF' : '';
      const { effects } = wb.dispatch({ type: 'chartImagesRendered', reportId, bar: bars, pie: pies });
      const placed = wb.reportHtml.match(/<img src="([^"]*)"/g) ?? [];
      assert.deepEqual(placed, [bars, pies].filter(Boolean).map((uri) => `<img src="${uri}"`));
      // They release the save: the command's document, with the pictures handed back.
      assert.deepEqual(effects.map((e) => e.type), ['saveFile']);
      const handed = [bars, pies].filter(Boolean);
      assert.equal(effects[0].content, document.html.replace(/<img src="[^"]*"/g, () => `<img src="${handed.shift()}"`));
      assert.equal(wb.exportDocument(), effects[0].content);
    });
  });
}

test('weekly: the proposed week is the command line\'s', { skip }, () => {
  for (const [kind, { stats, details }] of Object.entries(KINDS)) {
    const figures = JSON.parse(runCli(['weekly', '--kind', kind, '--stats', path.join(weeklyDir, stats),
                                       '--details', path.join(weeklyDir, details), '--json']).out);
    withWorkbench((wb) => {
      wb.dispatch({ type: 'switchMode', mode: kind });
      wb.load('details', weeklyDir, details);
      assert.equal(wb.snapshot.settings.weekly.startDate, '');
      wb.load('stats', weeklyDir, stats);
      const { startDate, endDate } = wb.snapshot.settings.weekly;
      assert.deepEqual({ start: startDate, end: endDate }, { start: figures.startDate, end: figures.endDate }, kind);
    });
  }
});

// A delivery call list whose models are the given names.
function callListOf(names) {
  const header = readFileSync(path.join(weeklyDir, KINDS.delivery.details), 'utf8').split(/\r?\n/)[0];
  const columns = header.split(',');
  const model = columns.indexOf('车型');
  const rows = names.map((name) => columns.map((_, i) => (i === model ? `"${name.replaceAll('"', '""')}"` : '')).join(','));
  return new TextEncoder().encode([header, ...rows].join('\n'));
}

function suggestionsOf(names, compare) {
  const wb = new Workbench(compare);
  try {
    wb.dispatch({ type: 'switchMode', mode: 'delivery' });
    wb.dispatch({ type: 'finishSlotLoad', slot: 'details', startedIn: 'delivery', fileName: 'models.csv' },
                callListOf(names));
    assert.equal(wb.snapshot.alert, '');
    return wb.snapshot.settings.weekly.model.suggestions;
  } finally {
    wb.release();
  }
}

test('weekly: model suggestions are ordered by the page\'s comparison', { skip }, () => {
  const collator = new Intl.Collator('zh-CN');
  const names = suggestionsOf(['RQ6', '新RQ6', 'QX5', 'RQ6 X', 'QX5'], collator.compare);
  assert.deepEqual([...names].sort(), ['QX5', 'RQ6', 'RQ6 X', '新RQ6']);
  assert.deepEqual(names, [...names].sort(collator.compare));
  // Only the sign counts, and it comes from the function given.
  assert.deepEqual(suggestionsOf(names, (a, b) => 100 * collator.compare(b, a)), [...names].reverse());
});

test('weekly: model suggestions agree with the native zh-CN collator', { skip }, () => {
  // testdata/weekly/model_names_expected.json is the order the native ICU
  // collator gives (checked by the native collator test).
  const expected = JSON.parse(readFileSync(path.join(weeklyDir, 'model_names_expected.json'), 'utf8'));
  const names = readFileSync(path.join(weeklyDir, 'model_names.csv'), 'utf8').split(/\r?\n/).slice(1)
    .filter((line) => line.trim() !== '').map((line) => line.slice(0, line.lastIndexOf(',')));
  assert.deepEqual(suggestionsOf(names, new Intl.Collator('zh-CN').compare), expected);
});

test('weekly: a session needs a comparison function', { skip }, () => {
  assert.throws(() => new core.WorkbenchSession('zh-CN'), TypeError);
});
