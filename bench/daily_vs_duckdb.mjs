// The daily report from six files, whole process, against a database engine
// computing the same counts (DuckDB, a benchmark-only dependency in
// bench/package.json):
// 1. corvana_bench --only daily-intake writes the roster and the five call
//    lists of 100,000 rows (bench/bench_inputs.h: the sample files, the roster
//    in gb18030, about one row in twenty of every list holding a quoted cell)
//    and measures natively what the later steps compare with;
// 2. a check that the engine's counts (bench/duckdb_daily_counts.mjs) equal
//    those of corvana-report daily --json, line by line and person by person;
// 3. corvana-report daily ... -o FILE and the engine, each a process of its
//    own, run alternately ROUNDS times after one untimed run each; their
//    medians of wall time and the ratio, and of user and system time (which
//    a busy machine disturbs less; the system time of corvana-report, its
//    mapping of the files and its fresh memory, is to stay below its user time);
// 4. decode + parse of the six files by the WebAssembly build in Node against
//    the native build (processor time of one thread, best of runs, the two
//    taking turns);
// 5. the peak memory of corvana-report daily beyond that of a bare start,
//    against the size of the six files (through GNU time).
//   node bench/daily_vs_duckdb.mjs [--dir build/bench] [--native build/native] [--wasm build/wasm] [--rounds 7]
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { coreIsBuilt, loadCore } from '../wasm/wasm_node_loader.mjs';
import { fixed, label, median } from './figures.mjs';

const RATIO_TARGET = 15;         // the engine's time / ours, at least
const WASM_TARGET = 2;           // WebAssembly / native decode + parse, at most
const MEMORY_TARGET = 2.5;       // peak memory / size of the files, at most
const PARSE_REPEAT = 15;  // best of this many runs of decode + parse, natively and in WebAssembly
const TIME = '/usr/bin/time';
const MB = 1e6;

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { dir: 'build/bench', native: 'build/native', wasm: 'build/wasm', rounds: 7 };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const key = args[i].replace(/^--/, '');
  if (!(key in options) || i + 1 >= args.length) {
    console.error('usage: node bench/daily_vs_duckdb.mjs [--dir build/bench] [--native build/native] [--wasm build/wasm] [--rounds 7]');
    process.exit(2);
  }
  options[key] = key === 'rounds' ? Math.max(1, Number(args[i + 1])) : args[i + 1];
}

const cli = path.join(options.native, 'corvana-report');
const benchTool = path.join(options.native, 'bench', 'corvana_bench');
for (const file of [cli, benchTool]) {
  if (!existsSync(file)) {
    console.error(`${file} is missing; run make native first`);
    process.exit(1);
  }
}

const LINE_FILES = ['daily_delivery.csv', 'daily_after_sales.csv', 'daily_low_score.csv', 'daily_lfp.csv',
  'daily_fault_repair.csv'];
const LINE_OPTIONS = ['--delivery', '--after-sales', '--low-score', '--lfp', '--fault-repair'];
const inDir = (file) => path.join(options.dir, file);
const rosterPath = inDir('daily_roster.csv');
const linePaths = LINE_FILES.map(inDir);

function run(command, commandArgs) {
  const result = spawnSync(command, commandArgs, { encoding: 'utf8', maxBuffer: 64 * MB });
  if (result.status !== 0) {
    console.error(`${command} ${commandArgs.join(' ')} failed (${result.status ?? result.signal}):\n${result.stderr}`);
    process.exit(1);
  }
  return result.stdout;
}

const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
const targetNote = (met, text) => `(target ${text}: ${met ? 'met' : 'NOT MET'})`;

console.log(`${os.cpus().length} cores; load average at the start ${load()}\n`);

// ---- 1. the files, and the native figures -----------------------------------------

// Writes the files (the same bytes every time) and times their decode + parse natively.
const measureNative = () => {
  const output = run(benchTool, ['--only', 'daily-intake', '--repeat', String(PARSE_REPEAT), '--out', options.dir]);
  return { output, figures: JSON.parse(readFileSync(inDir('daily_intake_native.json'), 'utf8')) };
};
const first = measureNative();
process.stdout.write(first.output);
const native = first.figures;
console.log('');

// ---- 2. the same counts -------------------------------------------------------------

const ourArgs = ['daily', '--roster', rosterPath, ...LINE_OPTIONS.flatMap((o, i) => [o, linePaths[i]]),
  '--date', native.date];
const engineArgs = [path.join(here, 'duckdb_daily_counts.mjs'), native.date, rosterPath, ...linePaths];

const ours = JSON.parse(run(cli, [...ourArgs, '--json']));
const engine = JSON.parse(run(process.execPath, engineArgs));
const differences = [];
const compare = (what, a, b) => {
  if (a.outbound !== b.outbound || a.connected !== b.connected) {
    differences.push(`${what}: ours ${a.outbound}/${a.connected}, the engine's ${b.outbound}/${b.connected}`);
  }
};
if ([...ours.rosterNames].sort().join() !== [...engine.rosterNames].sort().join()) differences.push('the roster names');
ours.lines.forEach((line, i) => {
  compare(`${line.label} day`, line.daily, engine.lines[i].daily);
  compare(`${line.label} month to date`, line.mtd, engine.lines[i].mtd);
  for (const person of line.people) {
    compare(`${line.label} ${person.name}`, person, engine.lines[i].people[person.name] ?? { outbound: 0, connected: 0 });
  }
});
const people = ours.lines.reduce((n, line) => n + line.people.length, 0);
console.log(`the same counts: day and month to date of the five lines, and ${people} person-days (outbound, connected)`);
console.log(`  day total ${ours.dayTotal.outbound} outbound, ${ours.dayTotal.connected} connected; ` +
            `month to date ${ours.mtdTotal.outbound}, ${ours.mtdTotal.connected}`);
if (differences.length) {
  console.error(`  the engine's counts differ from corvana-report's:\n    ${differences.join('\n    ')}`);
  process.exit(1);
}
console.log("  the engine's counts equal corvana-report's\n");

// ---- 3. whole process, alternately -------------------------------------------------

// Wall time of one run, and its user and system time (10 ms ticks) as GNU
// time reports them, where it is installed.
const document = inDir('daily_vs_duckdb.html');
const timeRun = (command, commandArgs) => {
  const timed = existsSync(TIME);
  const start = performance.now();
  const result = spawnSync(timed ? TIME : command, timed ? ['-f', 'cpu %U %S', command, ...commandArgs] : commandArgs,
                           { encoding: 'utf8', maxBuffer: 64 * MB });
  const wallMs = performance.now() - start;
  if (result.status !== 0) {
    console.error(`${command} ${commandArgs.join(' ')} failed (${result.status ?? result.signal}):\n${result.stderr}`);
    process.exit(1);
  }
  const cpu = /cpu ([\d.]+) ([\d.]+)\s*$/.exec(result.stderr);
  return { wallMs, userMs: cpu ? Number(cpu[1]) * 1e3 : NaN, systemMs: cpu ? Number(cpu[2]) * 1e3 : NaN };
};
const runOurs = () => timeRun(cli, [...ourArgs, '-o', document]);
const runEngine = () => timeRun(process.execPath, engineArgs);
runOurs();
runEngine();
const ourRuns = [];
const engineRuns = [];
for (let round = 0; round < options.rounds; ++round) {
  ourRuns.push(runOurs());
  engineRuns.push(runEngine());
}
const wall = (runs) => runs.map((r) => r.wallMs);
const user = (runs) => median(runs.map((r) => r.userMs));
const system = (runs) => median(runs.map((r) => r.systemMs));
const ratio = median(wall(engineRuns)) / median(wall(ourRuns));
const range = (values) => `(${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)})`;
const times = (runs) => `user ${user(runs).toFixed(0)} ms, system ${system(runs).toFixed(0)} ms`;
console.log(`whole process, ${options.rounds} rounds taking turns after one untimed run each ` +
            `(load average now ${load()}):`);
console.log(`${label('corvana-report daily ... -o FILE, median')} ${fixed(median(wall(ourRuns)), 1, 9)} ms` +
            `  ${range(wall(ourRuns))}, ${times(ourRuns)}`);
console.log(`${label('DuckDB in Node, the same counts, median')} ${fixed(median(wall(engineRuns)), 1, 9)} ms` +
            `  ${range(wall(engineRuns))}, ${times(engineRuns)}`);
console.log(`${label('DuckDB / corvana-report, wall time')} ${fixed(ratio, 2, 9)} x   ` +
            `${targetNote(ratio >= RATIO_TARGET, `>= ${RATIO_TARGET} x`)}`);
if (existsSync(TIME)) {
  const systemShare = system(ourRuns) / user(ourRuns);
  console.log(`${label('corvana-report, system time / user time')} ${fixed(systemShare, 2, 9)} x   ` +
              `${targetNote(systemShare < 1, '< 1 x')}`);
}
console.log('');

// ---- 4. WebAssembly against native ----------------------------------------------------

if (coreIsBuilt(options.wasm)) {
  const core = await loadCore(options.wasm);
  const files = ['daily_roster.csv', ...LINE_FILES];
  const bytes = files.map((f) => new Uint8Array(readFileSync(inDir(f))));
  const cpuMs = () => {
    const { user, system } = process.cpuUsage();
    return (user + system) / 1e3;
  };
  const parseAll = () => {
    for (let i = 0; i < files.length; ++i) {
      const table = core.parseTable(bytes[i], files[i]);
      if (!(table instanceof core.CsvTable)) throw new Error(`${files[i]}: ${table.error}`);
      table.delete();
    }
  };
  // Untimed runs first: the engine compiles hot functions again in the background.
  for (let i = 0; i < 5; ++i) parseAll();
  const bestWasmMs = () => {
    let best = Infinity;
    for (let i = 0; i < PARSE_REPEAT; ++i) {
      const start = cpuMs();
      parseAll();
      best = Math.min(best, cpuMs() - start);
    }
    return best;
  };
  // Native and WebAssembly take turns, twice, so that both meet the same
  // moments of a busy machine; the best of each counts.
  let best = bestWasmMs();
  native.parseMs = Math.min(native.parseMs, measureNative().figures.parseMs);
  best = Math.min(best, bestWasmMs());
  const wasmRatio = best / native.parseMs;
  console.log(`decode + parse of the six files, one thread (processor time, best of 2 x ${PARSE_REPEAT} runs each, taking turns):`);
  console.log(`${label(`native (UTF-8 check ${native.utf8Check})`)} ${fixed(native.parseMs, 2, 9)} ms`);
  console.log(`${label(`WebAssembly in Node ${process.version}`)} ${fixed(best, 2, 9)} ms`);
  console.log(`${label('WebAssembly / native')} ${fixed(wasmRatio, 2, 9)} x   ${targetNote(wasmRatio <= WASM_TARGET, `<= ${WASM_TARGET} x`)}`);
} else {
  console.log(`WebAssembly: skipped, the build is missing from ${options.wasm} (make wasm builds it)`);
}
console.log('');

// ---- 5. memory ---------------------------------------------------------------------------

// The peak resident set of a process, from GNU time (which reports its child's
// own, unlike a spawn from this large process, whose size the child would inherit
// in the kernel's account).
function peakBytes(commandArgs) {
  const result = spawnSync(TIME, ['-f', '%M', cli, ...commandArgs], { encoding: 'utf8' });
  if (result.status !== 0) {
    console.error(`${cli} ${commandArgs.join(' ')} failed under ${TIME}:\n${result.stderr}`);
    process.exit(1);
  }
  return Number(result.stderr.trim().split('\n').pop()) * 1024;
}

if (existsSync(TIME)) {
  const peak = peakBytes([...ourArgs, '-o', document]);
  const start = peakBytes(['--help']);
  const memoryRatio = (peak - start) / native.bytes;
  console.log('memory of corvana-report daily on the six files:');
  console.log(`${label('peak resident set')} ${fixed(peak / MB, 1, 9)} MB`);
  console.log(`${label('less that of a bare start (--help)')} ${fixed((peak - start) / MB, 1, 9)} MB`);
  console.log(`${label('the six files')} ${fixed(native.bytes / MB, 1, 9)} MB`);
  console.log(`${label('(peak - start) / size of the files')} ${fixed(memoryRatio, 2, 9)} x   ` +
              `${targetNote(memoryRatio <= MEMORY_TARGET, `<= ${MEMORY_TARGET} x`)}`);
} else {
  console.log(`memory: skipped, ${TIME} is missing (Debian's package time)`);
}
