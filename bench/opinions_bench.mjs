// The open-feedback screen in Chromium with 5,000 records, timed inside the
// page against the rewrite service's stand-in (e2e/rewrite_contract_server.mjs)
// reached through `corvana-report serve --rewrite-service` (or, with
// --through browser, routed to it by the browser):
// - a 5,000-record file from the file input's change event to the drop zone's
//   line "共 … 行，识别到 … 条有效Q9";
// - the run's last answer (its response reaching the page) to all 5,000 cards
//   listed and the process button idle again;
// - a keystroke in one card's text with 5,000 cards listed: the page's own
//   work (the input event's handlers and render, then the next frame to the
//   first task after it, leaving out the wait for that frame);
// - a filter tab pressed, to its cards listed.
// Each is timed to the first task after the frame that shows it (painted),
// which is held against the target; the median and the best of the rounds are
// printed, each round on a freshly loaded page. For the import, the whole run
// (the results arriving batch by batch) and the filter presses, the longest
// task on the page's thread (Chromium's trace) is held against 50 ms, and a
// filter press's interaction to next paint (Event Timing) against 100 ms.
//   node bench/opinions_bench.mjs [--cli build/native/corvana-report] [--rounds 3] [--through serve|browser]
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startContractServer } from '../e2e/rewrite_contract_server.mjs';
import { keystrokeTiming } from './keystroke_timing.mjs';
import { findRenderer, mainThreadTasks, responsivenessObservers } from './responsiveness.mjs';
import { launchBrowser, startServer } from '../e2e/workbench_browser.mjs';
import { fixed, label, median } from './figures.mjs';

const IMPORT_TARGET_MS = 300;
const LAST_ANSWER_TARGET_MS = 500;
const KEYSTROKE_TARGET_MS = 8;
const FILTER_TARGET_MS = 100;
// What the user feels: no task of the page's thread over 50 ms, and a press
// painted within 100 ms of the input.
const LONGEST_TASK_TARGET_MS = 50;
const NEXT_PAINT_TARGET_MS = 100;
const RECORDS = 5000;
const BATCH = 15;
const KEYSTROKES = 12;
const RUN_TIMEOUT_MS = 600000;

const options = { cli: 'build/native/corvana-report', rounds: 3, through: 'serve' };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const key = args[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= args.length || (key === 'through' && !['serve', 'browser'].includes(args[i + 1]))) {
    console.error('usage: node bench/opinions_bench.mjs [--cli build/native/corvana-report] [--rounds 3] [--through serve|browser]');
    process.exit(2);
  }
  options[key] = key === 'rounds' ? Math.max(1, Number(args[i + 1])) : args[i + 1];
}
if (!existsSync(options.cli)) {
  console.error(`${options.cli} is missing; run make page and make native first`);
  process.exit(1);
}

// ---- the file and the service's answers ------------------------------------------------

const SOURCE_HEADER = 'Q9备注/用户其他的意见和建议';
const TARGET_HEADER = '修改后开放意见';
const PHRASES = ['门店等待时间较长', '维修后异响仍在', '配件等待两周', '服务顾问态度很好', '洗车不够干净', '休息区座位不足',
                 '结算时间过长', '取车时说明清楚', '预约后到店仍需排队', '保养价格偏高'];

// An after-sales export of RECORDS rows, every one with a Q9 answer of one to
// four sentences, among columns the tool does not read.
function opinionFile() {
  const quote = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  const headers = ['工单号', 'VIN', '门店', SOURCE_HEADER, '问题标签', '是否服务流程类问题', TARGET_HEADER, '回访日期'];
  const lines = [headers.join(',')];
  for (let i = 0; i < RECORDS; ++i) {
    const sentences = Array.from({ length: 1 + (i % 4) }, (_, k) => PHRASES[(i * 7 + k * 3) % PHRASES.length]);
    const q9 = `${sentences.join('，')}${i % 9 === 0 ? '，客服表示会反馈？' : '。'}`;
    lines.push([`WO-${100000 + i}`, `LVXYZ${String(i).padStart(12, '0')}`, `门店${i % 40}`, q9,
                i % 3 ? '服务' : '', i % 2 ? '是' : '否', '', '2025-11-03'].map(quote).join(','));
  }
  return Buffer.from(`\ufeff${lines.join('\r\n')}\r\n`, 'utf8');
}

// Some rows come back excluded, some for review, the rest rewritten.
function servicePlan() {
  const rows = {};
  for (let i = 0; i < RECORDS; ++i) {
    if (i % 5 === 1) rows[i + 2] = { action: 'blank', rewrittenText: '', reasonCode: 'vehicle' };
    else if (i % 7 === 3) rows[i + 2] = { action: 'review', confidence: 0.7, violations: ['需人工确认'] };
  }
  return { rows };
}

// ---- inside the page ---------------------------------------------------------------

// Installed before the page's own scripts: notes when each answer of the
// rewrite service reaches the page, and arms one timing at a time.
function pageInstruments() {
  const answers = [];
  const originalFetch = window.fetch;
  window.fetch = async function (...args) {
    const response = await originalFetch.apply(this, args);
    if (String(args[0]).endsWith('/api/q9-rewrite')) answers.push(performance.now());
    return response;
  };
  // Resolves with {shown, frame, painted} measured from `startAt()` once
  // `done()` holds after a change of the page.
  const whenShown = (startAt, done) => new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const start = startAt();
      if (start === null || !done()) return;
      observer.disconnect();
      const shownAt = performance.now();
      requestAnimationFrame(() => {
        const frameAt = performance.now();
        setTimeout(() => resolve({ shown: shownAt - start, frame: frameAt - start, painted: performance.now() - start }), 0);
      });
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  // The cards the list holds, drawn or not: each drawn card says how many.
  const listed = () => Number(document.querySelector('.opinion-list > article')?.getAttribute('aria-setsize') ?? 0);
  const idle = () => document.querySelector('.opinion-import .generate-button')?.textContent.startsWith('开始整理');

  window.opinionBench = {
    answers: () => answers.length,
    // From the next change event of a file input to the drop zone's line.
    armImport() {
      let changeAt = null;
      document.addEventListener('change', () => { changeAt = performance.now(); }, { capture: true, once: true });
      this.timing = whenShown(() => changeAt, () => /识别到 .* 条有效Q9/.test(document.querySelector('.opinion-drop')?.textContent ?? ''));
    },
    // From the `batches`-th answer reaching the page to `count` cards listed
    // and the process button idle.
    armRunEnd(batches, count) {
      this.timing = whenShown(() => (answers.length >= batches ? answers[batches - 1] : null), () => listed() === count && idle());
    },
    // From the next click on a filter tab to its cards listed.
    armFilter(label, count) {
      let clickAt = null;
      window.addEventListener('click', () => { clickAt = performance.now(); }, { capture: true, once: true });
      this.timing = whenShown(() => clickAt, () =>
        document.querySelector('.opinion-summary .is-active')?.firstElementChild?.textContent === label && listed() === count);
    },
    // The next keystroke's timing (bench/keystroke_timing.mjs).
    armKeystroke() {
      this.timing = window.keystrokeTiming();
    },
  };
}

// ---- driving the page --------------------------------------------------------------

const timing = (page) => page.evaluate(([ms]) => Promise.race([
  window.opinionBench.timing,
  new Promise((_, reject) => setTimeout(() => reject(new Error(`nothing shown in ${ms} ms`)), ms)),
]), [RUN_TIMEOUT_MS]);

async function openScreen(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.getByRole('button', { name: '开放意见整理' }).click();
  await page.locator('.opinion-import').waitFor();
  return page;
}

// Runs `run` and gives its result with the longest task on the page's thread
// meanwhile (ms, and its most time on a processor in one task).
async function withLongestTask(page, pid, run) {
  const { result, tasks } = await mainThreadTasks(page, pid, run);
  return { ...result, longestTask: tasks[0]?.ms ?? 0, longestTaskCpu: Math.max(0, ...tasks.map((t) => t.cpuMs)) };
}

// One round on a fresh page: the import, the run, keystrokes, the filters.
async function round(context, url, file, counts) {
  const page = await openScreen(context, url);
  try {
    const pid = await findRenderer(page);
    await page.evaluate(() => window.opinionBench.armImport());
    const imported = await withLongestTask(page, pid, async () => {
      await page.locator('.opinion-drop input[type=file]').setInputFiles(file);
      return timing(page);
    });

    const batches = Math.ceil(RECORDS / BATCH);
    await page.evaluate(([b, n]) => window.opinionBench.armRunEnd(b, n), [batches, RECORDS]);
    const runStart = Date.now();
    const lastAnswer = await withLongestTask(page, pid, async () => {
      await page.locator('.opinion-import .generate-button').click();
      return timing(page);
    });
    const runSeconds = (Date.now() - runStart) / 1000;

    const field = page.locator('.opinion-item textarea').first();
    await field.click();
    const keystrokes = [];
    for (let i = 0; i < KEYSTROKES; ++i) {
      await page.evaluate(() => window.opinionBench.armKeystroke());
      await field.press('End');
      await field.press(i % 2 ? 'Backspace' : 'X');
      keystrokes.push(await timing(page));
    }

    const filters = [];
    for (const label of ['已改写', '已排除', '待复核', '全部']) {
      await page.evaluate(([l, n]) => window.opinionBench.armFilter(l, n), [label, counts[label]]);
      const from = await page.evaluate(() => performance.now());
      const shown = await withLongestTask(page, pid, async () => {
        await page.locator('.opinion-summary > button').filter({ hasText: label }).click();
        return timing(page);
      });
      await page.evaluate(() => window.responsiveness.settled());
      const { interactions } = await page.evaluate((t) => window.responsiveness.since(t), from);
      filters.push({ label, ...shown, inp: Math.max(0, ...interactions.map((i) => i.duration)) });
    }
    const dom = await page.evaluate(() => document.getElementsByTagName('*').length);
    return { imported, lastAnswer, runSeconds, keystrokes, filters, dom };
  } finally {
    await page.close();
  }
}

// ---- figures -----------------------------------------------------------------------

const verdict = (value, target) =>
  `(target <= ${target} ms: ${value <= target ? 'met' : 'NOT MET'}, ${(value / target).toFixed(2)} of target)`;

function printLine(text, values, unit = 'ms') {
  console.log(`${label(text)} median ${fixed(median(values), 1, 8)} ${unit}   best ${fixed(Math.min(...values), 1, 8)} ${unit}`);
}

function printLongestTask(timings) {
  printLine('longest task on the page\'s thread (trace)', timings.map((t) => t.longestTask));
  printLine('  most time on a processor in one task', timings.map((t) => t.longestTaskCpu));
  const longest = median(timings.map((t) => t.longestTask));
  console.log(`${label('median longest task against the target')} ${fixed(longest, 1, 15)} ms  ` +
              verdict(longest, LONGEST_TASK_TARGET_MS));
}

function printTimed(title, timings, key, target) {
  console.log(title);
  printLine('shown (in the DOM)', timings.map((t) => t.shown));
  printLine('next animation frame', timings.map((t) => t.frame));
  printLine('painted (first task after that frame)', timings.map((t) => t.painted));
  const value = median(timings.map((t) => t[key]));
  console.log(`${label(`median ${key} against the target`)} ${fixed(value, 1, 15)} ms  ${verdict(value, target)}`);
  printLongestTask(timings);
  console.log('');
}

// ---- run ---------------------------------------------------------------------------

const plan = servicePlan();
const counts = { 全部: RECORDS, 已排除: 0, 待复核: 0 };
for (const row of Object.values(plan.rows)) counts[row.action === 'blank' ? '已排除' : '待复核'] += 1;
counts['已改写'] = RECORDS - counts['已排除'] - counts['待复核'];

const service = await startContractServer({ plan });
const server = await startServer(options.cli, options.through === 'serve' ? ['--rewrite-service', service.url] : []);
const browser = await launchBrowser();
let failed = false;
try {
  const context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1440, height: 900 } });
  await context.addInitScript(keystrokeTiming);
  await context.addInitScript(responsivenessObservers);
  await context.addInitScript(pageInstruments);
  if (options.through === 'browser') {
    await context.route('**/api/q9-rewrite', async (route) => route.fulfill({ response: await route.fetch({ url: service.url }) }));
  }
  // Picked from a file on disk, as a user picks it: the browser reads it, and
  // no copy of its bytes passes through the page's script first.
  const bytes = opinionFile();
  const folder = mkdtempSync(path.join(os.tmpdir(), 'corvana-opinions-bench-'));
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, '售后回访意见.csv');
  writeFileSync(file, bytes);
  console.log(`Chromium ${browser.version()}, headless; ${options.rounds} rounds, each on a freshly loaded page; ` +
              `requests through ${options.through === 'serve' ? 'corvana-report serve' : 'the browser'}`);
  console.log(`this machine: ${os.cpus().length} processors, load average ${os.loadavg()[0].toFixed(1)}`);
  console.log(`the file: ${RECORDS} records, ${(bytes.length / 1e6).toFixed(2)} MB; ` +
              `the service's answers: ${counts['已改写']} rewritten, ${counts['已排除']} excluded, ${counts['待复核']} for review\n`);

  const rounds = [];
  for (let i = 0; i < options.rounds; ++i) {
    service.setPlan(plan);
    rounds.push(await round(context, server.url, file, counts));
  }

  printTimed(`a ${RECORDS}-record file to its drop-zone line (from the file input's change event)`,
             rounds.map((r) => r.imported), 'painted', IMPORT_TARGET_MS);
  printTimed(`the run's last answer to all ${RECORDS} cards listed and the button idle`,
             rounds.map((r) => r.lastAnswer), 'painted', LAST_ANSWER_TARGET_MS);
  console.log(`${label(`the whole run (${Math.ceil(RECORDS / BATCH)} requests), for the record`)} ` +
              `median ${fixed(median(rounds.map((r) => r.runSeconds)), 1, 8)} s`);
  console.log(`${label('elements on the page with every card listed')} ${rounds[0].dom}\n`);

  const keys = rounds.flatMap((r) => r.keystrokes);
  console.log(`a keystroke in one card's text, ${RECORDS} cards listed (${KEYSTROKES} keystrokes a round)`);
  printLine('the page\'s work', keys.map((k) => k.work));
  printLine('  handlers and render', keys.map((k) => k.handled));
  printLine('  the frame to the first task after it', keys.map((k) => k.frame));
  printLine('input event to painted, the wait included', keys.map((k) => k.painted));
  const work = median(keys.map((k) => k.work));
  console.log(`${label('median work against the target')} ${fixed(work, 1, 15)} ms  ${verdict(work, KEYSTROKE_TARGET_MS)}\n`);

  console.log('a filter tab pressed, to its cards listed and painted (from the click)');
  let worst = 0;
  for (const [i, tab] of ['已改写', '已排除', '待复核', '全部'].entries()) {
    const painted = rounds.map((r) => r.filters[i].painted);
    printLine(`${tab} (${counts[tab]} cards)`, painted);
    worst = Math.max(worst, median(painted));
  }
  console.log(`${label('slowest tab\'s median against the target')} ${fixed(worst, 1, 15)} ms  ${verdict(worst, FILTER_TARGET_MS)}`);
  const presses = rounds.flatMap((r) => r.filters);
  printLongestTask(presses);
  printLine('interaction to next paint (0: under 16 ms)', presses.map((p) => p.inp));
  const inp = median(presses.map((p) => p.inp));
  console.log(`${label('median next paint of a press, target')} ${fixed(inp, 1, 15)} ms  ${verdict(inp, NEXT_PAINT_TARGET_MS)}`);
  await context.close();
} catch (error) {
  console.error(error);
  failed = true;
} finally {
  await browser.close();
  await server.stop();
  await service.close();
}
process.exit(failed ? 1 : 0);
