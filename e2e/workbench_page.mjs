// What the workbench's browser tests share: the command line they compare the
// page with, the fixture files, one served page and one Chromium per test
// file, the page opened in a fresh context for each test (locale zh-CN, its
// errors and dialogs recorded), loading files into the upload slots, the
// download, the report's tables, and a screenshot of each screen kept under
// build/e2e-artifacts/ for a person to look at.
//   const env = useServedPage();                       // before/after hooks
//   test('…', () => withWorkbench(env, {}, async ({ page }) => { … }));
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser, startServer } from './workbench_browser.mjs';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// corvana-report: the test file's first argument (ctest passes it), else the native build's.
export const CLI = path.resolve(
  process.argv[2] || process.env.CORVANA_REPORT_CLI || path.join(SOURCE_DIR, 'build', 'native', 'corvana-report'),
);
export const DAILY_DIR = path.join(SOURCE_DIR, 'testdata', 'daily');
const WEEKLY_DIR = path.join(SOURCE_DIR, 'testdata', 'weekly');
const ARTIFACT_DIR = path.join(SOURCE_DIR, 'build', 'e2e-artifacts');

// ---- the command line ------------------------------------------------------------

const scratch = mkdtempSync(path.join(tmpdir(), 'corvana-e2e-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// A folder of this test run, removed when the process ends.
export function scratchDir(name) {
  const dir = path.join(scratch, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

function runCli(args) {
  const r = spawnSync(CLI, args, { encoding: 'utf8', cwd: scratch });
  if (r.error) throw r.error;
  return { code: r.status, out: r.stdout, err: r.stderr };
}

export function cliJson(args) {
  const r = runCli([...args, '--json']);
  assert.equal(r.code, 0, r.err || r.out);
  return JSON.parse(r.out);
}

// The message with which the command line refuses its files or dates.
export function cliRefusal(args) {
  const r = runCli(args);
  assert.equal(r.code, 1, `corvana-report ${args.join(' ')} was expected to refuse: ${r.out}`);
  return r.err.trim();
}

// The bytes of the document that the command line writes.
let documents = 0;
export function cliDocument(args) {
  const file = path.join(scratch, `document-${++documents}.html`);
  const r = runCli([...args, '-o', file]);
  assert.equal(r.code, 0, r.err);
  return readFileSync(file);
}

// ---- the daily fixtures ------------------------------------------------------------

// The six daily slots in the page's order: the card's title, the command
// line's option and the fixture file.
export const DAILY_SLOTS = [
  { title: '满意度回访班表', option: '--roster', file: 'roster.csv' },
  { title: '交付T+7回访清单', option: '--delivery', file: 'delivery.csv' },
  { title: '售后T+7回访清单', option: '--after-sales', file: 'after_sales.csv' },
  { title: '随手评低分明细', option: '--low-score', file: 'low_score.csv' },
  { title: 'LFP电池专项回访清单', option: '--lfp', file: 'lfp.csv' },
  { title: '故障维修回访清单', option: '--fault-repair', file: 'fault_repair.csv' },
];
export const DAILY_DATE = '2025-11-03';

// `corvana-report daily` over the fixtures; `files` replaces some of them by
// option, e.g. { '--roster': '/tmp/x.csv' }.
export function dailyArgs(date, files = {}) {
  const args = ['daily'];
  for (const { option, file } of DAILY_SLOTS) args.push(option, files[option] ?? path.join(DAILY_DIR, file));
  return [...args, '--date', date];
}

// Loads the six daily fixtures (or their replacements by option) in the
// page's order and picks the date.
export async function loadDailyReport(page, date = DAILY_DATE, files = {}) {
  for (const { title, option, file } of DAILY_SLOTS) await loadFile(page, title, files[option] ?? path.join(DAILY_DIR, file));
  await page.getByLabel('日报日期', { exact: true }).fill(date);
  await page.locator('#report-preview .feishu-report').waitFor();
}

// ---- the weekly fixtures -------------------------------------------------------------

export const WEEKLY_KINDS = {
  delivery: {
    tool: '交付周报',
    statsTitle: '交付数据统计表',
    detailsTitle: '交付T+7回访清单',
    stats: path.join(WEEKLY_DIR, 'cli_delivery_stats.csv'),
    details: path.join(WEEKLY_DIR, 'cli_delivery_details.csv'),
    charts: 2,
  },
  afterSales: {
    tool: '售后周报',
    statsTitle: '售后数据统计表',
    detailsTitle: '售后T+7回访清单',
    stats: path.join(WEEKLY_DIR, 'cli_after_sales_stats.csv'),
    details: path.join(WEEKLY_DIR, 'cli_after_sales_details.csv'),
    charts: 1,
  },
};

export function weeklyArgs(kind, { stats, details, start, end } = {}) {
  const k = WEEKLY_KINDS[kind];
  const args = ['weekly', '--kind', kind, '--stats', stats ?? k.stats, '--details', details ?? k.details];
  if (start !== undefined) args.push('--start', start, '--end', end);
  return args;
}

// Waits until the shown weekly report holds its `count` chart pictures, each
// decoded by the browser.
export function chartsShown(page, count) {
  return page.waitForFunction((n) => {
    const images = [...document.querySelectorAll('#report-preview .feishu-report img')];
    return images.length === n && images.every((image) => image.complete && image.naturalWidth > 0);
  }, count);
}

// Presses the navigation's button of `tool` and waits until its screen is
// shown: the slots of two tools share titles, and a file picked before the
// answer comes would go into the screen still shown.
export async function switchTool(page, tool) {
  await page.getByRole('button', { name: tool }).click();
  await page.locator('.report-nav button.is-active', { hasText: tool }).waitFor();
}

// Switches to the weekly tool, loads its two fixtures (or replacements),
// generates the report and waits until its charts are shown.
export async function generateWeeklyReport(page, kind, { stats, details } = {}) {
  const k = WEEKLY_KINDS[kind];
  await switchTool(page, k.tool);
  await loadFile(page, k.statsTitle, stats ?? k.stats);
  await loadFile(page, k.detailsTitle, details ?? k.details);
  await page.locator('.generate-button').click();
  await chartsShown(page, k.charts);
}

// Waits until `check()` (which may be async) holds, looking again every 20 ms,
// and fails with what it waited for after `limitMs`: long enough for a
// loaded machine of two processors.
export async function waitUntil(what, check, limitMs = 30_000) {
  const until = Date.now() + limitMs;
  while (!await check()) {
    if (Date.now() > until) throw new Error(`waited ${limitMs / 1000} s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Makes the chart workers hold every picture they draw until the test
// releases them: returns, once the page is open, { drawn(): the pictures held
// so far, release() }, each a promise. Call before the page opens
// (openWorkbench's `prepare`).
export function holdChartPictures(page) {
  const hold = () => {
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    let held = 0;
    globalThis.heldChartPictures = { release: () => release(), held: () => held };
    const { convertToBlob } = OffscreenCanvas.prototype;
    OffscreenCanvas.prototype.convertToBlob = async function heldConvertToBlob(...args) {
      ++held;
      await released;
      return convertToBlob.apply(this, args);
    };
  };
  const workers = [];
  page.on('worker', (worker) => {
    if (worker.url().includes('chart_worker')) workers.push(worker.evaluate(hold).then(() => worker));
  });
  const inEvery = async (read) => Promise.all((await Promise.all(workers)).map((worker) => worker.evaluate(read)));
  return {
    drawn: async () => (await inEvery(() => globalThis.heldChartPictures.held())).reduce((a, b) => a + b, 0),
    release: () => inEvery(() => globalThis.heldChartPictures.release()),
  };
}

// ---- the served page and the browser ---------------------------------------------------

// One `corvana-report serve` and one Chromium for the test file, started
// before its first test and stopped after its last.
export function useServedPage() {
  const env = { server: null, browser: null };
  before(async () => {
    env.server = await startServer(CLI);
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.stop();
  });
  return env;
}

// A fresh context (locale zh-CN; viewport and permissions as given) with the
// workbench opened in it. `problems` collects page errors, console errors and
// dialogs, which are dismissed.
export async function openWorkbench(env, { viewport = { width: 1440, height: 900 }, permissions = [], prepare } = {}) {
  const context = await env.browser.newContext({ locale: 'zh-CN', viewport, permissions });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('dialog', (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    void dialog.dismiss();
  });
  if (prepare) await prepare(page);
  await page.goto(env.server.url);
  return { context, page, problems };
}

// Runs `use` on a workbench that has started, closes its context, and fails
// when the page reported an error or opened a dialog.
export async function withWorkbench(env, options, use) {
  const { context, page, problems } = await openWorkbench(env, options);
  try {
    await page.locator('.file-card').first().waitFor();
    await use({ page, context });
  } finally {
    await context.close();
  }
  assert.deepEqual(problems, [], 'the page reported no error and opened no dialog');
}

// ---- the upload slots -------------------------------------------------------------------

export const slotCard = (page, title) =>
  page.locator('.file-card').filter({ has: page.getByText(title, { exact: true }) });

export const alertText = (page) => page.locator('.settings-panel [role="alert"]');

// Waits until the slot's load has finished: the card shows the file, or the
// alert shows the refusal.
async function loadFinished(page, title, name, refusal) {
  const card = slotCard(page, title);
  await card.and(page.locator(':not([aria-busy])')).waitFor();
  if (refusal === undefined) {
    await card.getByText(`${name} · `).waitFor();
  } else {
    await alertText(page).filter({ hasText: refusal }).waitFor();
  }
}

// Picks a file in the slot's chooser: a path, or { name, mimeType, buffer }.
// With `refusal`, the load is expected to be refused with that message.
export async function loadFile(page, title, file, { refusal } = {}) {
  await slotCard(page, title).locator('input[type="file"]').setInputFiles(file);
  await loadFinished(page, title, typeof file === 'string' ? path.basename(file) : file.name, refusal);
}

// Drops the file onto the slot's card, as the browser does when a file is
// dragged there: a drop event whose data transfer holds the file.
export async function dropFile(page, title, filePath) {
  const name = path.basename(filePath);
  await slotCard(page, title).evaluate(
    (card, [fileName, base64]) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], fileName, { type: 'text/csv' }));
      card.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    },
    [name, readFileSync(filePath).toString('base64')],
  );
  await loadFinished(page, title, name);
}

// ---- the shown report ---------------------------------------------------------------------

export const reportElement = (page) => page.locator('#report-preview .feishu-report');

// Every table of the shown report as rows of cell texts.
export function reportTables(page) {
  return reportElement(page)
    .locator('table')
    .evaluateAll((tables) => tables.map((t) => [...t.rows].map((row) => [...row.cells].map((cell) => cell.textContent))));
}

// Every format of the clipboard's entries, HTML unsanitised (the page needs
// the permission to read the clipboard).
export function readClipboard(page) {
  return page.evaluate(async () => {
    const formats = {};
    for (const item of await navigator.clipboard.read({ unsanitized: ['text/html'] })) {
      for (const type of item.types) formats[type] = await (await item.getType(type)).text();
    }
    return formats;
  });
}

// Presses "下载HTML" and gives the suggested file name and the bytes saved.
export async function downloadReport(page) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: '下载HTML' }).click(),
  ]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// The landmarks of the page's accessibility tree, each with its name where it
// has one, and the names of the regions directly inside its main landmark, in
// order (from Playwright's snapshot of the tree).
export async function landmarks(page) {
  const lines = (await page.locator('body').ariaSnapshot()).split('\n');
  const top = lines.filter((line) => /^- (banner|navigation|main|contentinfo)\b/.test(line))
    .map((line) => line.slice(2).replace(/:.*$/, ''));
  const regions = lines.filter((line) => line.startsWith('  - region "')).map((line) => line.match(/"(.*)"/)[1]);
  return { top, regions };
}

// Keeps a picture of the whole page, scrolled to the top, as
// build/e2e-artifacts/<name>.png.
export async function keepScreenshot(page, name) {
  mkdirSync(ARTIFACT_DIR, { recursive: true });
  // At rest at the top: a smooth scroll still under way would move the sticky top bar.
  await page.waitForFunction(() => {
    window.scrollTo({ top: 0, behavior: 'instant' });
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.scrollY === 0))));
  });
  await page.screenshot({ path: path.join(ARTIFACT_DIR, `${name}.png`), fullPage: true });
}

// Makes every reader of a picked file named `name` wait for its bytes until
// the test releases them: the page and its workers (the workbench's session
// reads files in a worker where the page can have one). Returns, once
// installed, { waiting(): the reads held, release(), delivered(): the last
// byte was handed over }, each a promise. Call before the page opens
// (openWorkbench's `prepare`).
export async function holdFileReads(page, name) {
  const hold = (heldName) => {
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    let waiting = 0;
    let delivered = false;
    globalThis.heldFileReads = { release: () => release(), waiting: () => waiting, delivered: () => delivered };
    const held = (blob) => blob instanceof File && blob.name === heldName;
    const { stream, arrayBuffer } = Blob.prototype;
    Blob.prototype.stream = function holdStream() {
      if (!held(this)) return stream.call(this);
      ++waiting;
      const blob = this;
      let reader;
      return new ReadableStream({
        async start() {
          await released;
          reader = stream.call(blob).getReader();
        },
        async pull(controller) {
          const { done, value } = await reader.read();
          if (done) {
            controller.close();
            delivered = true;
          } else {
            controller.enqueue(value);
          }
        },
        cancel: (reason) => reader?.cancel(reason),
      });
    };
    Blob.prototype.arrayBuffer = async function holdArrayBuffer() {
      if (!held(this)) return arrayBuffer.call(this);
      ++waiting;
      await released;
      const bytes = await arrayBuffer.call(this);
      delivered = true;
      return bytes;
    };
  };
  const workers = [];
  page.on('worker', (worker) => workers.push(worker.evaluate(hold, name).then(() => worker, () => null)));
  await page.addInitScript(hold, name);
  const inEvery = async (read) => {
    const realms = [page, ...(await Promise.all(workers)).filter(Boolean)];
    return Promise.all(realms.map((realm) => realm.evaluate(read).catch(() => undefined)));
  };
  return {
    waiting: async () => (await inEvery(() => globalThis.heldFileReads?.waiting() ?? 0)).reduce((a, b) => a + (b ?? 0), 0),
    release: () => inEvery(() => globalThis.heldFileReads?.release()),
    delivered: async () => (await inEvery(() => globalThis.heldFileReads?.delivered() ?? false)).some(Boolean),
  };
}
