// Times the WebAssembly build in Node on the files that corvana_bench wrote,
// and compares with the native figures it saved:
// - intake: decodeCsvBytes + parseCsv of the call lists (native.json);
// - the daily report through a WorkbenchSession: parsing the six files, a date
//   set (figures, document and snapshot), and the six files loaded into a
//   workbench with the date set (reports_native.json);
// - the weekly reports: the generate action of each kind.
// That the session's documents are the native ones is proven by the tests
// (wasm/workbench_wasm.test.mjs); here they are only timed.
//   node bench/wasm_bench.mjs [--dir build/bench] [--wasm build/wasm] [--repeat 7]
// Parse times include copying the file's bytes into the module, as the page
// does when a file is picked. Times are processor time of the process, best
// of N after five untimed runs, unless marked otherwise.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { coreIsBuilt, loadCore } from '../wasm/wasm_node_loader.mjs';
import { fixed, label } from './figures.mjs';

const TARGET_RATIO = 2.5;
const DAILY_FIGURES_TARGET_MS = 30;
const DAILY_WHOLE_TARGET_RATIO = 2;
const WEEKLY_FIGURES_TARGET_MS = 50;
const MB = 1e6;

const options = { dir: 'build/bench', wasm: 'build/wasm', repeat: 7 };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const key = args[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= args.length) {
    console.error('usage: node bench/wasm_bench.mjs [--dir build/bench] [--wasm build/wasm] [--repeat 7]');
    process.exit(2);
  }
  options[key] = key === 'repeat' ? Math.max(1, Number(args[i + 1])) : args[i + 1];
}
if (!coreIsBuilt(options.wasm)) {
  console.error(`the WebAssembly build is missing from ${options.wasm}; run make wasm first`);
  process.exit(1);
}

// Processor time of this process in seconds, as the native benchmark measures.
const cpuSeconds = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1e6;
};

// Five runs first, untimed: the engine compiles hot WebAssembly functions again
// in the background (tier-up), and that work would count as processor time.
const WARM_UP_RUNS = 5;
const timeOnce = (run) => {
  const start = cpuSeconds();
  run();
  return cpuSeconds() - start;
};
const bestSeconds = (run) => {
  for (let i = 0; i < WARM_UP_RUNS; ++i) run();
  let best = Infinity;
  for (let i = 0; i < options.repeat; ++i) best = Math.min(best, timeOnce(run));
  return best;
};

const inDir = (file) => path.join(options.dir, file);
const readBytes = (file) => new Uint8Array(readFileSync(inDir(file)));

const core = await loadCore(options.wasm);
console.log(`WebAssembly in Node ${process.version}; times: processor time, best of ${options.repeat} runs after ${WARM_UP_RUNS} untimed ones\n`);
let failed = false;

function parse(bytes, file) {
  const table = core.parseTable(bytes, file);
  if (!(table instanceof core.CsvTable)) throw new Error(`${file}: ${table.error}`);
  return table;
}

function line(text, ms, note = '') {
  console.log(`${label(text)} ${fixed(ms, 2, 9)} ms${note}`);
}

function againstTarget(text, ms, targetMs, note = '') {
  const met = ms <= targetMs;
  console.log(`${label(text)} ${fixed(ms, 2, 9)} ms  (target <= ${targetMs} ms: ${met ? 'met' : 'NOT MET'}, ` +
              `${(ms / targetMs).toFixed(2)} of target)${note}`);
}

function ratio(text, value, target) {
  const met = value <= target;
  console.log(`${label(text)} ${fixed(value, 2, 9)} x   (target <= ${target} x: ${met ? 'met' : 'NOT MET'}, ` +
              `${(value / target).toFixed(2)} of target)`);
}

// ---- intake -----------------------------------------------------------------------

if (existsSync(inDir('native.json'))) {
  const native = JSON.parse(readFileSync(inDir('native.json'), 'utf8'));
  for (const [title, file, key] of [
    ['UTF-8 (with mark)', 'calls.csv', 'utf8'],
    ['gb18030', 'calls_gb18030.csv', 'gb18030'],
  ]) {
    const bytes = readBytes(file);
    const once = () => {
      const table = parse(bytes, file);
      const figures = { rows: table.rowCount, tableBytes: table.memoryBytes };
      table.delete();
      return figures;
    };

    const coldStart = performance.now();
    const { rows, tableBytes } = once();
    const coldMs = performance.now() - coldStart;
    const best = bestSeconds(once);

    const n = native[key];
    const r = (best * 1e3) / n.totalMs;
    if (rows !== n.rows) {
      console.error(`${file}: ${rows} rows in WebAssembly, ${n.rows} natively`);
      failed = true;
    }
    console.log(`${title}: ${(bytes.length / MB).toFixed(1)} MB, ${rows} rows`);
    console.log(`  decode + parse            ${fixed(best * 1e3, 2, 8)} ms  ${fixed(bytes.length / MB / best, 0, 7)} MB/s`);
    console.log(`  native decode + parse     ${fixed(n.totalMs, 2, 8)} ms  ${fixed(n.bytes / MB / (n.totalMs / 1e3), 0, 7)} MB/s`);
    console.log(`  WebAssembly / native      ${fixed(r, 2, 8)} x   (target <= ${TARGET_RATIO} x: ${r <= TARGET_RATIO ? 'met' : 'NOT MET'})`);
    console.log(`  first run                 ${fixed(coldMs, 2, 8)} ms  (wall time, memory growth included)`);
    console.log(`  table memory              ${fixed(tableBytes / MB, 1, 8)} MB  ${fixed(tableBytes / n.bytes, 2, 7)} x file`);
    console.log(`  module memory after runs  ${fixed(core.HEAPU8.length / MB, 1, 8)} MB  ${fixed(core.HEAPU8.length / n.bytes, 2, 7)} x file`);
    console.log('');
  }
} else {
  console.log(`intake: skipped, ${inDir('native.json')} is missing (corvana_bench --only intake writes it)\n`);
}

// ---- reports ----------------------------------------------------------------------

const reportsFile = inDir('reports_native.json');
const reports = existsSync(reportsFile) ? JSON.parse(readFileSync(reportsFile, 'utf8')) : {};

// A workbench session as the page holds one; `load` is a file picked for a slot.
function workbench(mode) {
  const session = new core.WorkbenchSession(new Intl.Collator('zh-CN').compare);
  const dispatch = (action) => {
    const result = JSON.parse(session.dispatch(JSON.stringify(action)));
    if (result.snapshot.alert) throw new Error(`${action.type}: ${result.snapshot.alert}`);
    return result;
  };
  if (mode !== 'daily') dispatch({ type: 'switchMode', mode });
  const load = (slot, bytes, fileName) => {
    dispatch({ type: 'startSlotLoad', slot });
    // The bytes go into a buffer the session lends, as the page writes a picked file there.
    const buffer = session.lendBuffer(bytes.length);
    session.lentBytes(buffer).set(bytes);
    return dispatch({ type: 'finishSlotLoad', slot, startedIn: mode, fileName, buffer, readFailed: false });
  };
  return { session, dispatch, load };
}

if (reports.daily) {
  const n = reports.daily;
  const files = ['daily_roster.csv', 'daily_delivery.csv', 'daily_after_sales.csv', 'daily_low_score.csv',
                 'daily_lfp.csv', 'daily_fault_repair.csv'];
  const slots = ['roster', 'dailyDelivery', 'dailyAfterSales', 'dailyLowScore', 'dailyLfp', 'dailyFaultRepair'];
  const bytes = files.map(readBytes);
  const parseAll = () => bytes.map((b, i) => parse(b, files[i]));
  const release = (tables) => tables.forEach((t) => t.delete());
  // The figures, the document and the snapshot of one date: the date is
  // cleared and set again, so that every line report is computed anew.
  const report = (wb) => {
    wb.dispatch({ type: 'setReportDate', date: '' });
    const { snapshot } = wb.dispatch({ type: 'setReportDate', date: n.date });
    if (!snapshot.preview) throw new Error('the daily report is not shown');
    return snapshot;
  };
  const loadAll = (wb) => bytes.forEach((b, i) => wb.load(slots[i], b, files[i]));

  console.log(`daily report of ${n.date}: six files, ${(n.bytes / MB).toFixed(1)} MB in all`);
  const wb = workbench('daily');
  loadAll(wb);
  const coldStart = performance.now();
  report(wb);
  const coldMs = performance.now() - coldStart;
  const exportSeconds = bestSeconds(() => report(wb));
  wb.session.delete();
  // Parsing alone and the whole run take turns, so that both meet the same
  // conditions of the machine and of the module's memory.
  let parseSeconds = Infinity;
  let wholeSeconds = Infinity;
  bestSeconds(() => {
    parseSeconds = Math.min(parseSeconds, timeOnce(() => release(parseAll())));
    wholeSeconds = Math.min(wholeSeconds, timeOnce(() => {
      const whole = workbench('daily');
      whole.dispatch({ type: 'setReportDate', date: n.date });
      loadAll(whole);
      whole.session.delete();
    }));
  });

  line('decode + parse of the six files', parseSeconds * 1e3,
       `  (native ${n.parseMs.toFixed(2)} ms, ${(parseSeconds * 1e3 / n.parseMs).toFixed(2)} x)`);
  againstTarget('a date set: figures + document + snapshot', exportSeconds * 1e3, DAILY_FIGURES_TARGET_MS,
                `\n${label('')}            (the target is of the figures alone; native figures ${n.figuresMs.toFixed(2)} ms,` +
                ` figures + JSON + document ${n.exportMs.toFixed(2)} ms, ${(exportSeconds * 1e3 / n.exportMs).toFixed(2)} x)`);
  line('a date set, first time', coldMs, '  (wall time)');
  line('whole run: the six files into a workbench', wholeSeconds * 1e3);
  ratio('whole run / parse', wholeSeconds / parseSeconds, DAILY_WHOLE_TARGET_RATIO);
  console.log(`${label('module memory after runs')} ${fixed(core.HEAPU8.length / MB, 1, 9)} MB`);
  console.log('');
} else {
  console.log(`daily report: skipped, ${reportsFile} has no daily figures (corvana_bench --only daily writes them)\n`);
}

for (const [kind, stem] of [['delivery', 'weekly_delivery'], ['afterSales', 'weekly_after_sales']]) {
  const n = reports.weekly?.[kind];
  if (!n) {
    console.log(`weekly ${kind} report: skipped, ${reportsFile} has no weekly figures\n`);
    continue;
  }
  const files = [`${stem}_stats.csv`, `${stem}_details.csv`];
  const bytes = files.map(readBytes);
  console.log(`weekly ${kind} report of ${n.start} to ${n.end}: two files, ${(n.bytes / MB).toFixed(1)} MB`);
  const parseSeconds = bestSeconds(() => bytes.forEach((b, i) => parse(b, files[i]).delete()));
  const wb = workbench(kind);
  wb.load('stats', bytes[0], files[0]);
  wb.load('details', bytes[1], files[1]);
  wb.dispatch({ type: 'setStartDate', date: n.start });
  wb.dispatch({ type: 'setEndDate', date: n.end });
  if (kind === 'delivery') wb.dispatch({ type: 'setModelName', name: n.model });
  const report = () => wb.dispatch({ type: 'generateWeeklyReport' });
  const coldStart = performance.now();
  report();
  const coldMs = performance.now() - coldStart;
  const exportSeconds = bestSeconds(report);
  wb.session.delete();

  line('decode + parse of the two files', parseSeconds * 1e3,
       `  (native ${n.parseMs.toFixed(2)} ms, ${(parseSeconds * 1e3 / n.parseMs).toFixed(2)} x)`);
  againstTarget('generate: figures + document + drawings + snapshot', exportSeconds * 1e3, WEEKLY_FIGURES_TARGET_MS,
                `\n${label('')}            (the target is of the figures alone; native figures ${n.figuresMs.toFixed(2)} ms,` +
                ` the export's work ${n.exportMs.toFixed(2)} ms, ${(exportSeconds * 1e3 / n.exportMs).toFixed(2)} x)`);
  line('generate, first time', coldMs, '  (wall time)');
  console.log('');
}
process.exit(failed ? 1 : 0);
