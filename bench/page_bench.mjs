// The page in Chromium, on the files that corvana_bench wrote, timed inside
// the page:
// - from the file input's change event: a 100,000-row call list (calls.csv,
//   and the same list in gb18030) picked for the call-list slot of 交付周报,
//   until its card shows the row count; the sixth daily file (100,000 rows per
//   call list; the roster, four call lists and the date are in already), until
//   the daily report is on screen;
// - from the press of 生成完整交付周报 with both weekly files in, until the
//   report is on screen with its two charts decoded.
// Each is timed to the moment the DOM holds it, to the next animation frame
// and to the first task after that frame (the frame has been painted): the
// last is held against the target. Every round starts from a freshly loaded
// page; the median and the best of the rounds are printed, with what the
// renderer's main thread did meanwhile (time on a processor, time waiting
// for one), the time on a processor of all the renderer's threads (workers
// included) and its page faults: on a shared or virtual machine these explain
// most of the wall time.
// The card and the press are each followed by their floor: the least this
// browser spends on this machine before the same thing is on screen, with
// no core (armFile, charts), and what is left above it for the core and the
// page.
// Then a keystroke in 新车型名称 of 交付周报, without and with the weekly
// report shown: the page's own work (the input event's handlers and the
// render they cause, then the frame's own work up to the first task after it,
// leaving out the wait for that frame) is held against the target. Last, the
// memory of a fresh page with the six daily files loaded: the renderer
// process's resident set (/proc), the WebAssembly memory and the JavaScript
// heap.
// Each target is printed with the figure measured before the page took the
// file's bytes into the module's memory directly and stopped setting the
// report's markup on every snapshot.
//   node bench/page_bench.mjs [--dir build/bench] [--cli build/native/corvana-report] [--rounds 5]
//                             [--only card|daily|generate|keystroke|memory] [--workers on|off]
// --only runs one of the measurements (for comparing two builds back to back).
// --workers off gives the page no workers, so that it takes the road it takes
// where workers are missing: the core's session and the charts on the page's
// own thread (for comparing the two roads back to back on one build).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { keystrokeTiming } from './keystroke_timing.mjs';
import { findRenderer, mainThreadTasks, responsivenessObservers } from './responsiveness.mjs';
import { launchBrowser, startServer } from '../e2e/workbench_browser.mjs';
import { fixed, label as figureLabel, median } from './figures.mjs';

// Targets, with the figures measured before (null: none measured).
const CARD_TARGET = { ms: 100, before: '133 ms' };
const DAILY_REPORT_TARGET = { ms: 500, before: null };
const GENERATE_TARGET = { ms: 200, before: '400 to 720 ms' };
const KEYSTROKE_TARGET = { ms: 8, before: 'about 40 ms with the report shown, under 1 ms without' };
// What the user feels of a heavy press: no task of the page's thread over
// 50 ms (a long task), and the press painted within 100 ms of the input
// (interaction to next paint), on a fresh page and in later rounds alike. The
// figures before are those of the page that drew and encoded the charts and
// ran the core on its own thread.
const LONGEST_TASK_TARGET = { ms: 50, before: 'about 59 ms for the card, about 350 ms for the generate press' };
const NEXT_PAINT_TARGET = { ms: 100, before: 'about 380 ms' };
// The presses (or picks) after the first on the same page.
const LATER_ROUNDS = 2;
// The models of the later presses, in turn (the first press has RQ6, proposed).
const LATER_MODELS = ['RQ3', 'RQ6'];
const WEEKLY_CHARTS = 2;
// The charts' title font as the page's canvas gets it (at the pictures' scale
// of 2), for the floor under a generated report.
const CHART_FONT = 'bold 48px "Microsoft YaHei", "Noto Sans CJK SC", Arial';
const MB = 1e6;
const SHOWN_TIMEOUT_MS = 60000;

const MEASUREMENTS = ['card', 'daily', 'generate', 'keystroke', 'memory'];
const options = { dir: 'build/bench', cli: 'build/native/corvana-report', rounds: 5, only: null, workers: 'on' };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const key = args[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= args.length || (key === 'only' && !MEASUREMENTS.includes(args[i + 1])) ||
      (key === 'workers' && !['on', 'off'].includes(args[i + 1]))) {
    console.error('usage: node bench/page_bench.mjs [--dir build/bench] [--cli build/native/corvana-report] [--rounds 5] ' +
                  `[--only ${MEASUREMENTS.join('|')}] [--workers on|off]`);
    process.exit(2);
  }
  options[key] = key === 'rounds' ? Math.max(1, Number(args[i + 1])) : args[i + 1];
}

const runs = (measurement) => options.only === null || options.only === measurement;
const inDir = (file) => path.resolve(options.dir, file);
const CALL_LISTS = [
  ['UTF-8 (with mark)', 'calls.csv'],
  ['gb18030', 'calls_gb18030.csv'],
];
// The two slots of 交付周报: statistics table, call list.
const WEEKLY_FILES = ['weekly_delivery_stats.csv', 'weekly_delivery_details.csv'];
const KEYSTROKES = 12;
// The daily slots in the order the page shows them; the last one is the sixth file.
const DAILY_FILES = ['daily_roster.csv', 'daily_delivery.csv', 'daily_after_sales.csv', 'daily_low_score.csv',
                     'daily_lfp.csv', 'daily_fault_repair.csv'];
for (const file of [...CALL_LISTS.map(([, f]) => f), ...DAILY_FILES, ...WEEKLY_FILES, 'native.json', 'reports_native.json']) {
  if (!existsSync(inDir(file))) {
    console.error(`${inDir(file)} is missing; run corvana_bench --out ${options.dir} first`);
    process.exit(1);
  }
}
if (!existsSync(options.cli)) {
  console.error(`${options.cli} is missing; run make page and make native first`);
  process.exit(1);
}
const native = JSON.parse(readFileSync(inDir('native.json'), 'utf8'));
const dailyDate = JSON.parse(readFileSync(inDir('reports_native.json'), 'utf8')).daily.date;

// ---- inside the page ---------------------------------------------------------------

// Keeps the WebAssembly memories instantiated here in globalThis.wasmMemories:
// run before the scripts of the page and of each of its workers (put in
// front of a worker's script as the browser fetches it: keepWorkersMemories).
function keepWasmMemories() {
  const memories = [];
  globalThis.wasmMemories = memories;
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = async function (...args) {
      const result = await original.apply(this, args);
      const instance = result instanceof WebAssembly.Instance ? result : result.instance;
      for (const value of Object.values(instance.exports)) {
        if (value instanceof WebAssembly.Memory) memories.push(value);
      }
      return result;
    };
  }
}

// Leaves the page without workers (--workers off).
function withoutWorkers() {
  delete window.Worker;
}

async function keepWorkersMemories(context) {
  await context.route('**/assets/*worker*.js', async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, body: `(${keepWasmMemories})();\n${await response.text()}` });
  });
}

// The bytes of every WebAssembly memory of the page and its workers.
async function wasmMemoryBytes(page) {
  const sizes = await Promise.all([page, ...page.workers()].map((realm) => realm.evaluate(() =>
    (globalThis.wasmMemories ?? []).reduce((sum, memory) => sum + memory.buffer.byteLength, 0))));
  return sizes.reduce((a, b) => a + b, 0);
}

// Installed before the page's own scripts. Arms one timing at a time: from the
// next change event of a file input (seen on the document, in the capture
// phase, before the card's own handler) to the moment `what` is shown, the
// next animation frame, and the first task after that frame.
function pageInstruments() {

  const cardShows = (text) => () =>
    [...document.querySelectorAll('.file-card')].some((card) => card.textContent.includes(text) &&
                                                                !card.classList.contains('is-loading'));
  const reportShown = () => document.querySelector('#report-preview .feishu-report') !== null;
  // The next animation frame and the first task after it. Resolves with the
  // times of `marks` ({name: performance.now()}) and of both, in ms since `startAt`.
  const untilPainted = (startAt, marks) => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const frameAt = performance.now();
      setTimeout(() => {
        const since = Object.fromEntries(Object.entries(marks).map(([name, at]) => [name, at - startAt]));
        resolve({ ...since, frame: frameAt - startAt, painted: performance.now() - startAt });
      }, 0);
    });
  });

  window.pageBench = {
    // what: {card: text} or {report: true}. Resolves with the times in ms.
    arm(what) {
      const shown = what.card ? cardShows(what.card) : reportShown;
      this.timing = new Promise((resolve, reject) => {
        let changeAt = null;
        const picked = (event) => {
          if (event.target instanceof HTMLInputElement && event.target.type === 'file') {
            changeAt = performance.now();
            document.removeEventListener('change', picked, true);
          }
        };
        document.addEventListener('change', picked, true);
        const observer = new MutationObserver(() => {
          const alert = document.querySelector('[role=alert]');
          if (alert) {
            observer.disconnect();
            reject(new Error(`the page refused the file: ${alert.textContent}`));
            return;
          }
          if (changeAt === null || !shown()) return;
          observer.disconnect();
          void untilPainted(changeAt, { shown: performance.now() }).then(resolve);
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
    },
    // From the next click on the generate button (seen on the window, in
    // the capture phase) until the report holds `charts` chart pictures and
    // the browser has decoded them; then the next frame and the first task
    // after it.
    armGenerate(charts) {
      this.timing = new Promise((resolve, reject) => {
        let clickAt = null;
        // A later press replaces the report: the pictures counted are those
        // of a report element that was not there before the click.
        let earlier = null;
        window.addEventListener('click', (event) => {
          if (event.target instanceof Element && event.target.closest('.generate-button')) {
            clickAt = performance.now();
            earlier = new Set(document.querySelectorAll('#report-preview .feishu-report img'));
          }
        }, { capture: true, once: true });
        const pictures = () => [...document.querySelectorAll('#report-preview .feishu-report img')]
          .filter((image) => image.src.startsWith('data:image/png') && !earlier?.has(image));
        const observer = new MutationObserver(() => {
          const alert = document.querySelector('[role=alert]');
          if (alert) {
            observer.disconnect();
            reject(new Error(`the page refused to generate: ${alert.textContent}`));
            return;
          }
          const images = pictures();
          if (clickAt === null || images.length < charts) return;
          observer.disconnect();
          const shownAt = performance.now();
          void Promise.all(images.map((image) => image.decode()))
            .then(() => untilPainted(clickAt, { shown: shownAt, decoded: performance.now() }))
            .then(resolve, reject);
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true });
      });
    },
    // The next keystroke's timing (bench/keystroke_timing.mjs).
    armKeystroke() {
      this.timing = window.keystrokeTiming();
    },

    // The floors: the same kind of work without the core, in a blank document
    // (openBlankPage), what this browser on this machine spends at the least
    // before the same thing is on screen.
    // From the next change event of the document's file input: the file's
    // bytes read into fresh memory (File.arrayBuffer) and their count painted.
    armFile() {
      this.timing = new Promise((resolve, reject) => {
        document.addEventListener('change', (event) => {
          const changeAt = performance.now();
          event.target.files[0].arrayBuffer().then((bytes) => {
            document.querySelector('output').textContent = `${bytes.byteLength} bytes`;
            return untilPainted(changeAt, { shown: performance.now() });
          }).then(resolve, reject);
        }, { capture: true, once: true });
      });
    },
    // Now: two canvases of the given pixel sizes, each filled, given one line
    // of text in `font` and encoded as PNG, then shown as two images and
    // decoded (the least a report with two chart pictures costs the page).
    charts(sizes, font) {
      const startAt = performance.now();
      const images = sizes.map(([width, height]) => {
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext('2d');
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, width, height);
        ctx.font = font;
        ctx.fillStyle = '#1f2329';
        ctx.fillText('交付T+7回访 0123456789', 40, 60);
        const image = document.createElement('img');
        image.src = canvas.toDataURL('image/png');
        image.style.width = '45%';
        return image;
      });
      document.body.append(...images);
      const shownAt = performance.now();
      this.timing = Promise.all(images.map((image) => image.decode()))
        .then(() => untilPainted(startAt, { shown: shownAt, decoded: performance.now() }));
    },
  };
}

// A blank document of its own for a floor measurement.
async function openBlankPage(page) {
  await page.goto('about:blank');
  await page.setContent('<!doctype html><html lang="zh-CN"><meta charset="utf-8">' +
                        '<body><input type="file"><output></output></body></html>');
  renderers.set(page, await findRenderer(page));
}

// The floor under the card: the call list's bytes into fresh memory.
async function timeFileFloor(page, file) {
  await openBlankPage(page);
  await page.evaluate(() => window.pageBench.armFile());
  return timedInRenderer(page, 'the file never arrived', () => page.locator('input[type=file]').setInputFiles(inDir(file)));
}

// The floor under a generated report: two chart pictures of the report's sizes.
async function timeChartsFloor(page, sizes) {
  await openBlankPage(page);
  return timedInRenderer(page, 'no pictures',
                         () => page.evaluate(([s, f]) => window.pageBench.charts(s, f), [sizes, CHART_FONT]));
}

// The floor under the generate press's longest task: the shown report's
// markup with the page's styles, in a blank page, at the same place, brought
// into view as the page brings a new report: what the browser's own style,
// layout and paint of it cost, with no core and no page script.
async function timeReportLayoutFloor(page, { markup, styles, above }) {
  await page.goto('about:blank');
  await page.setContent(`<!doctype html><html lang="zh-CN"><meta charset="utf-8"><style>${styles}</style><body>` +
                        `<div style="height: ${above}px"></div><section id="report-preview" class="report-shell shell">` +
                        `<div class="report-body">${markup}</div></section></body></html>`);
  renderers.set(page, await findRenderer(page));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return timedInRenderer(page, 'no report', () => page.evaluate(() => {
    window.pageBench.timing = Promise.resolve({});
    document.getElementById('report-preview').scrollIntoView({ behavior: 'smooth', block: 'start' });
  }), () => page.waitForFunction(reportAtRest, null, { timeout: SHOWN_TIMEOUT_MS }));
}

// ---- driving the page --------------------------------------------------------------

// Picks `file` in the upload slot at `index` and waits until `what` is shown.
// Returns the times measured in the page, and what the renderer's main thread
// did meanwhile.
async function pickAndTime(page, index, file, what) {
  await page.evaluate((w) => window.pageBench.arm(w), what);
  return timedInRenderer(page, 'nothing shown',
                         () => page.locator('.file-card input[type=file]').nth(index).setInputFiles(inDir(file)));
}

// Runs `start`, waits for the page's timing, and adds what the renderer's
// main thread did meanwhile (where its counters can be read): its longest
// task (Chromium's trace), the tasks over 50 ms the page saw, and the
// interaction to next paint of the press, where there was one (Event Timing).
// `settled`, when given, is waited for after the timing, inside the window
// whose tasks count (the scroll to a new report and the layout it brings).
async function timedInRenderer(page, failure, start, settled = null) {
  const renderer = renderers.get(page);
  const before = renderer && rendererCounters(renderer);
  const watchFrom = await page.evaluate(() => performance.now());
  const { result: times, tasks } = await mainThreadTasks(page, renderer, async () => {
    await start();
    const timing = await page.evaluate(([ms, text]) => Promise.race([
      window.pageBench.timing,
      new Promise((_, reject) => setTimeout(() => reject(new Error(`${text} in ${ms} ms`)), ms)),
    ]), [SHOWN_TIMEOUT_MS, failure]);
    if (settled) await settled();
    return timing;
  });
  const after = renderer && rendererCounters(renderer);
  await page.evaluate(() => window.responsiveness.settled());
  const seen = await page.evaluate((from) => window.responsiveness.since(from), watchFrom);
  const responsiveness = {
    longestTask: tasks[0]?.ms ?? 0,
    longestTaskCpu: Math.max(0, ...tasks.map((t) => t.cpuMs)),
    longTasks: seen.longTasks.length,
    // 0: no entry, under 16 ms (Event Timing keeps none shorter).
    inp: Math.max(0, ...seen.interactions.map((i) => i.duration)),
  };
  if (!before || !after) return { ...times, ...responsiveness };
  return {
    ...times,
    ...responsiveness,
    cpu: (after.cpuNs - before.cpuNs) / 1e6,
    allThreads: (after.allThreadsNs - before.allThreadsNs) / 1e6,
    waiting: (after.waitNs - before.waitNs) / 1e6,
    faults: after.minorFaults - before.minorFaults,
  };
}

// The renderer process of each page, found when the page is opened.
const renderers = new Map();

async function openPage(page, url) {
  await page.goto(url);
  await page.locator('.file-card').first().waitFor();
  renderers.set(page, await findRenderer(page));
}

// The card's text once a file is in: "<file name> · <rows>行", rows grouped by thousands.
const cardText = (file, rows) => `${file} · ${rows.toLocaleString('en-US')}行`;

// A 100,000-row call list for the call-list slot of 交付周报 (the second card),
// picked on a fresh page and then again, LATER_ROUNDS times. Returns
// {fresh, later: [...]}.
async function timeCallList(page, url, file, rows) {
  await openPage(page, url);
  await page.getByRole('button', { name: '交付周报' }).click();
  // The daily tool's second slot bears the same title: its screen is gone once the button is active.
  await page.locator('.report-nav button.is-active', { hasText: '交付周报' }).waitFor();
  const fresh = await pickAndTime(page, 1, file, { card: cardText(file, rows) });
  const later = [];
  for (let round = 0; round < LATER_ROUNDS; ++round) later.push(await pickAndTime(page, 1, file, { card: cardText(file, rows) }));
  return { fresh, later };
}

// The roster, four call lists and the date; then the sixth file, timed until
// the report is shown. Returns the timing of the sixth file.
async function timeSixthDailyFile(page, url) {
  await openPage(page, url);
  await page.locator('input[type=date]').fill(dailyDate);
  for (let i = 0; i < DAILY_FILES.length - 1; ++i) {
    await pickAndTime(page, i, DAILY_FILES[i], { card: `${DAILY_FILES[i]} · ` });
  }
  const last = DAILY_FILES.length - 1;
  return pickAndTime(page, last, DAILY_FILES[last], { report: true });
}

// 交付周报 with both weekly files loaded.
async function openWeeklyFiles(page, url) {
  await openPage(page, url);
  await page.getByRole('button', { name: '交付周报' }).click();
  // The daily tool's second slot bears the same title: its screen is gone once the button is active.
  await page.locator('.report-nav button.is-active', { hasText: '交付周报' }).waitFor();
  for (const [index, file] of WEEKLY_FILES.entries()) await pickAndTime(page, index, file, { card: `${file} · ` });
}

const GENERATE_BUTTON = { name: /生成完整交付周报/ };

// The page has scrolled to the new report and the browser has laid out what
// that brought into view: the report rests below the top bar for two frames.
function reportAtRest() {
  const preview = document.getElementById('report-preview');
  if (!preview) return false;
  const resting = parseFloat(getComputedStyle(preview).scrollMarginTop);
  const atRest = () => Math.abs(preview.getBoundingClientRect().top - resting) <= 1 ||
                       window.scrollY >= document.documentElement.scrollHeight - window.innerHeight - 1;
  if (!atRest()) return false;
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(atRest()))));
}

// The press of 生成完整交付周报, timed until the report is painted with its
// charts: the first press on a fresh page, then LATER_ROUNDS more. Returns
// {fresh, later: [...]}.
async function timeGenerate(page, url) {
  await openWeeklyFiles(page, url);
  const press = async () => {
    await page.evaluate((charts) => window.pageBench.armGenerate(charts), WEEKLY_CHARTS);
    return timedInRenderer(page, 'no report', () => page.getByRole('button', GENERATE_BUTTON).click(),
                           () => page.waitForFunction(reportAtRest, null, { timeout: SHOWN_TIMEOUT_MS }));
  };
  const fresh = await press();
  // Each later press is given another model than the report shown, as a
  // user would change something before generating again: the same inputs
  // would give the same markup, which the page does not set again.
  const later = [];
  for (let round = 0; round < LATER_ROUNDS; ++round) {
    await page.getByPlaceholder('例如 RQ6').fill(LATER_MODELS[round % LATER_MODELS.length]);
    later.push(await press());
  }
  return { fresh, later };
}

// Keystrokes in 新车型名称 of 交付周报 with both weekly files loaded: before
// the report is generated, and with it shown. Returns {before, shown, reportChars}.
async function timeModelKeystrokes(page, url, count) {
  await openWeeklyFiles(page, url);
  const field = page.getByPlaceholder('例如 RQ6');
  const type = async () => {
    const timings = [];
    await field.fill('RQ6');
    for (let i = 0; i < count; ++i) {
      await page.evaluate(() => window.pageBench.armKeystroke());
      await field.press('End');
      await field.press(i % 2 ? 'Backspace' : 'X');
      timings.push(await page.evaluate(() => window.pageBench.timing));
    }
    return timings;
  };
  const before = await type();
  await page.getByRole('button', GENERATE_BUTTON).click();
  await page.locator('#report-preview .feishu-report img[src^="data:image/png"]').first().waitFor({ state: 'attached' });
  const reportChars = await page.evaluate(() => document.querySelector('#report-preview .feishu-report').outerHTML.length);
  const shown = await type();
  return { before, shown, reportChars };
}

// ---- the renderer's memory -----------------------------------------------------------

// The memory figures of a process from /proc/PID/status, in bytes: VmRSS,
// VmHWM, RssAnon, RssFile. Null once it has ended.
function processMemory(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const bytes = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))?.[1] ?? NaN) * 1024;
    return { rss: bytes('VmRSS'), peak: bytes('VmHWM'), anon: bytes('RssAnon'), file: bytes('RssFile') };
  } catch {
    return null;
  }
}

// What a renderer has done so far: its main thread's time on a processor and
// time spent ready but waiting for one (/proc/PID/schedstat, in ns), the time
// on a processor of all its threads (the main thread, workers, raster and
// compositor threads: /proc/PID/task/*/schedstat), and the process's minor
// page faults (/proc/PID/stat). Null once it has ended.
function rendererCounters(pid) {
  try {
    const [cpuNs, waitNs] = readFileSync(`/proc/${pid}/schedstat`, 'utf8').split(' ').map(Number);
    let allThreadsNs = 0;
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        allThreadsNs += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      } catch {
        // a thread that ended meanwhile
      }
    }
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const minorFaults = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[7]);
    return { cpuNs, waitNs, allThreadsNs, minorFaults };
  } catch {
    return null;
  }
}

// What a minor page fault costs on this machine: the processor time to write
// one byte into each page of fresh memory, per page. Machines (virtual ones
// above all) differ here by a factor of fifty, and every fresh page that a
// load touches pays it.
function pageFaultMicroseconds() {
  const PAGE = 4096;
  const bytes = 64 * 1024 * 1024;
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const fresh = Buffer.alloc(bytes);  // calloc: untouched pages of zeros
    const start = process.cpuUsage();
    for (let at = 0; at < bytes; at += PAGE) fresh[at] = 1;
    const { user, system } = process.cpuUsage(start);
    best = Math.min(best, (user + system) / (bytes / PAGE));
  }
  return best;
}

// ---- figures -----------------------------------------------------------------------

const label = (text) => figureLabel(text, 44);

// "(target <= 100 ms: met, 0.87 of target; before: 133 ms)"
function againstTarget(value, target) {
  const verdict = value <= target.ms ? 'met' : 'NOT MET';
  const before = target.before ? `; before: ${target.before}` : '';
  return `(target <= ${target.ms} ms: ${verdict}, ${(value / target.ms).toFixed(2)} of target${before})`;
}

// `interaction`: the timing starts with a press, whose next paint is held
// against its target.
function printTimings(title, timings, target, faultUs, { interaction = false } = {}) {
  console.log(title);
  const line = (text, key, unit, digits = 1) => {
    const values = timings.map((t) => t[key]);
    if (values.some((v) => v === undefined)) return;
    console.log(`${label(text)} median ${fixed(median(values), digits, 8)} ${unit}   ` +
                `best ${fixed(Math.min(...values), digits, 8)} ${unit}`);
  };
  line('shown (in the DOM)', 'shown', 'ms');
  line('pictures decoded', 'decoded', 'ms');
  line('next animation frame', 'frame', 'ms');
  line('painted (first task after that frame)', 'painted', 'ms');
  line('renderer main thread on a processor', 'cpu', 'ms');
  line('renderer main thread ready, waiting for one', 'waiting', 'ms');
  line('renderer, all its threads, on a processor', 'allThreads', 'ms');
  line('renderer minor page faults', 'faults', '  ', 0);
  line('longest task on the page\'s thread (trace)', 'longestTask', 'ms');
  line('  most time on a processor in one task', 'longestTaskCpu', 'ms');
  line('tasks over 50 ms (PerformanceObserver)', 'longTasks', '  ', 0);
  line('interaction to next paint (0: under 16 ms)', 'inp', 'ms', 0);
  if (timings[0].faults !== undefined) {
    const faults = median(timings.map((t) => t.faults));
    console.log(`${label('  at this machine\'s cost per fault, about')} ${fixed(faults * faultUs / 1e3, 1, 15)} ms`);
  }
  const painted = median(timings.map((t) => t.painted));
  console.log(`${label('median painted against the target')} ${fixed(painted, 1, 15)} ms  ${againstTarget(painted, target)}`);
  console.log(`${label('every round, painted')} ${timings.map((t) => t.painted.toFixed(0)).join(' ')} ms`);
  const longest = median(timings.map((t) => t.longestTask));
  console.log(`${label('median longest task against the target')} ${fixed(longest, 1, 15)} ms  ` +
              againstTarget(longest, LONGEST_TASK_TARGET));
  console.log(`${label('every round, longest task')} ${timings.map((t) => t.longestTask.toFixed(0)).join(' ')} ms`);
  if (timings.some((t) => t.inp > 0) || interaction) {
    const inp = median(timings.map((t) => t.inp));
    console.log(`${label('median next paint of the press, target')} ${fixed(inp, 1, 15)} ms  ` +
                againstTarget(inp, NEXT_PAINT_TARGET));
    console.log(`${label('every round, next paint of the press')} ${timings.map((t) => t.inp.toFixed(0)).join(' ')} ms`);
  }
  console.log('');
}

// The floor measured for a target (armFile, charts), and what is left above
// it for the core and the page.
function printFloor(title, floor, timings, target, faultUs) {
  console.log(`  ${title}`);
  const faults = median(floor.map((t) => t.faults ?? NaN));
  const painted = median(floor.map((t) => t.painted));
  console.log(`${label('  painted')} median ${fixed(painted, 1, 8)} ms   best ${fixed(Math.min(...floor.map((t) => t.painted)), 1, 8)} ms`);
  if (!Number.isNaN(faults)) {
    console.log(`${label('  renderer minor page faults')} median ${fixed(faults, 0, 8)}      ` +
                `about ${fixed(faults * faultUs / 1e3, 1, 6)} ms at this machine's cost`);
  }
  console.log(`${label('  the floor, as a share of the target')} ${fixed(painted / target.ms, 2, 15)}`);
  const above = median(timings.map((t) => t.painted)) - painted;
  console.log(`${label('  left above the floor: core and page')} ${fixed(above, 1, 15)} ms`);
  console.log('');
}

// ---- run ---------------------------------------------------------------------------

const server = await startServer(options.cli);
const browser = await launchBrowser();
let failed = false;
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(keystrokeTiming);
  await context.addInitScript(responsivenessObservers);
  await context.addInitScript(pageInstruments);
  if (options.workers === 'off') await context.addInitScript(withoutWorkers);
  const page = await context.newPage();
  const faultUs = pageFaultMicroseconds();
  if (options.workers === 'off') console.log('the page without workers: the core\'s session and the charts on its own thread');
  console.log(`Chromium ${browser.version()}, headless; ${options.rounds} rounds, each on a freshly loaded page; ` +
              'times from the file input\'s change event');
  console.log(`this machine: ${os.cpus().length} processors, load average ${os.loadavg()[0].toFixed(1)}; ` +
              `a minor page fault (first write to a fresh page) costs ${faultUs.toFixed(1)} µs\n`);

  if (runs('card')) {
    for (const [title, file] of CALL_LISTS) {
      const key = file === 'calls.csv' ? 'utf8' : 'gb18030';
      const bytes = native[key].bytes;
      const rounds = [];
      for (let round = 0; round < options.rounds; ++round) {
        rounds.push(await timeCallList(page, server.url, file, native[key].rows));
      }
      const timings = rounds.map((r) => r.fresh);
      const what = `call list to its card (${title}, ${(bytes / MB).toFixed(1)} MB, ${native[key].rows} rows), 交付周报`;
      printTimings(`${what}, fresh page`, timings, CARD_TARGET, faultUs);
      printTimings(`${what}, picked again on the same page (${LATER_ROUNDS} times a round)`,
                   rounds.flatMap((r) => r.later), CARD_TARGET, faultUs);
      const floor = [];
      for (let round = 0; round < options.rounds; ++round) floor.push(await timeFileFloor(page, file));
      printFloor('the floor: the same file read into fresh memory and a line painted, in a blank page, no core',
                 floor, timings, CARD_TARGET, faultUs);
    }
  }

  const dailyBytes = DAILY_FILES.reduce((sum, file) => sum + readFileSync(inDir(file)).length, 0);
  if (runs('daily')) {
    const timings = [];
    for (let round = 0; round < options.rounds; ++round) timings.push(await timeSixthDailyFile(page, server.url));
    printTimings(`the sixth daily file to the report on screen (date ${dailyDate}; six files, ` +
                 `${(dailyBytes / MB).toFixed(1)} MB in all)`, timings, DAILY_REPORT_TARGET, faultUs);
  }

  if (runs('generate')) {
    const weeklyBytes = WEEKLY_FILES.reduce((sum, file) => sum + readFileSync(inDir(file)).length, 0);
    const rounds = [];
    for (let round = 0; round < options.rounds; ++round) rounds.push(await timeGenerate(page, server.url));
    const generated = rounds.map((r) => r.fresh);
    const what = `the press of 生成完整交付周报 to the report painted with its ${WEEKLY_CHARTS} charts (two files, ` +
                 `${(weeklyBytes / MB).toFixed(1)} MB in all; times from the click)`;
    printTimings(`${what}, first press on a fresh page`, generated, GENERATE_TARGET, faultUs, { interaction: true });
    printTimings(`${what}, later presses on the same page (${LATER_ROUNDS} a round)`, rounds.flatMap((r) => r.later),
                 GENERATE_TARGET, faultUs, { interaction: true });
    const sizes = await page.evaluate(() => [...document.querySelectorAll('#report-preview .feishu-report img')]
      .map((image) => [image.naturalWidth, image.naturalHeight]));
    const shown = await page.evaluate(() => ({
      markup: document.querySelector('#report-preview .report-body').innerHTML,
      styles: [...document.styleSheets].map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join('\n')).join('\n'),
      above: document.getElementById('report-preview').getBoundingClientRect().top + window.scrollY,
    }));
    const floor = [];
    for (let round = 0; round < options.rounds; ++round) floor.push(await timeChartsFloor(page, sizes));
    printFloor(`the floor: two pictures of ${sizes.map(([w, h]) => `${w} x ${h}`).join(' and ')} px drawn, encoded as ` +
               'PNG, shown and decoded, in a blank page, no core', floor, generated, GENERATE_TARGET, faultUs);

    const layout = [];
    for (let round = 0; round < options.rounds; ++round) layout.push(await timeReportLayoutFloor(page, shown));
    console.log(`  the floor under the longest task: the report (${(shown.markup.length / 1e3).toFixed(0)} k characters) ` +
                'with the page\'s styles in a blank page, scrolled into view as the page scrolls to it, no core, no script');
    for (const [text, key] of [['longest task', 'longestTask'], ['most time on a processor in one task', 'longestTaskCpu']]) {
      const values = layout.map((t) => t[key]);
      console.log(`${label(`  ${text}`)} median ${fixed(median(values), 1, 8)} ms   best ${fixed(Math.min(...values), 1, 8)} ms`);
    }
    const above = (key, timings) => median(timings.map((t) => t[key])) - median(layout.map((t) => t[key]));
    console.log(`${label('  first press, longest task above it')} ${fixed(above('longestTask', generated), 1, 15)} ms` +
                `  (on a processor: ${above('longestTaskCpu', generated).toFixed(1)} ms)`);
    console.log('');
  }

  if (runs('keystroke')) {
    const keys = await timeModelKeystrokes(page, server.url, KEYSTROKES);
    console.log(`a keystroke in 新车型名称, 交付周报 (${KEYSTROKES} keystrokes; the page's work: the input event's ` +
                'handlers and render, then the next frame to the first task after it)');
    const keyLine = (text, timings, key) => {
      const values = timings.map((t) => t[key]);
      console.log(`${label(text)} median ${fixed(median(values), 1, 8)} ms   best ${fixed(Math.min(...values), 1, 8)} ms`);
    };
    const shownLabel = `the report shown (${(keys.reportChars / 1e3).toFixed(0)} k characters)`;
    for (const [text, timings] of [['no report yet', keys.before], [shownLabel, keys.shown]]) {
      console.log(`  ${text}`);
      keyLine('  the page\'s work', timings, 'work');
      keyLine('    handlers and render', timings, 'handled');
      keyLine('    the frame to the first task after it', timings, 'frame');
      keyLine('  input event to painted, the wait included', timings, 'painted');
    }
    const work = median(keys.shown.map((t) => t.work));
    console.log(`${label('median work, report shown, against the target')} ${fixed(work, 1, 15)} ms  ` +
                againstTarget(work, KEYSTROKE_TARGET));
    console.log('');
  }

  await context.close();

  if (runs('memory')) {
    // A fresh page in a new renderer: the six daily files loaded once, the report shown.
    const fresh = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    await fresh.addInitScript(responsivenessObservers);
    await fresh.addInitScript(pageInstruments);
    if (options.workers === 'off') await fresh.addInitScript(withoutWorkers);
    await fresh.addInitScript(keepWasmMemories);
    await keepWorkersMemories(fresh);
    const freshPage = await fresh.newPage();
    await timeSixthDailyFile(freshPage, server.url);
    const cdp = await fresh.newCDPSession(freshPage);
    await cdp.send('HeapProfiler.collectGarbage');
    const heap = await cdp.send('Runtime.getHeapUsage');
    const wasmBytes = await wasmMemoryBytes(freshPage);
    const rendererPid = renderers.get(freshPage);
    const memory = rendererPid && processMemory(rendererPid);
    console.log('memory of a fresh page once the six daily files are loaded and the report is shown');
    if (memory) {
      console.log(`${label('renderer resident set (VmRSS)')} ${fixed(memory.rss / MB, 1, 8)} MB  (pid ${rendererPid}, /proc)`);
      console.log(`${label('  its own memory (RssAnon)')} ${fixed(memory.anon / MB, 1, 8)} MB`);
      console.log(`${label('  mapped files: code, fonts (RssFile)')} ${fixed(memory.file / MB, 1, 8)} MB`);
      console.log(`${label('renderer peak resident set (VmHWM)')} ${fixed(memory.peak / MB, 1, 8)} MB`);
    } else {
      console.log(`${label('renderer resident set')} not found under /proc`);
    }
    console.log(`${label('WebAssembly memory (page and workers)')} ${fixed(wasmBytes / MB, 1, 8)} MB` +
                `  (${(wasmBytes / dailyBytes).toFixed(2)} x the six files)`);
    console.log(`${label('JavaScript heap, used after a collection')} ${fixed(heap.usedSize / MB, 1, 8)} MB` +
                `  (of ${(heap.totalSize / MB).toFixed(1)} MB)`);
  }
} catch (error) {
  console.error(error);
  failed = true;
} finally {
  await browser.close();
  await server.stop();
}
process.exit(failed ? 1 : 0);
