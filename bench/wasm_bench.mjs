// Times decodeCsvBytes + parseCsv in the WebAssembly build on the call lists
// that corvana_bench wrote, and compares with the native figures it saved.
//   node bench/wasm_bench.mjs [--dir build/bench] [--wasm build/wasm] [--repeat 7]
// The time includes copying the file's bytes into the module, as the page
// does when a file is picked.
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { coreIsBuilt, loadCore } from '../workbench/wasm_node_loader.mjs';

const TARGET_RATIO = 2.5;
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

const native = JSON.parse(readFileSync(path.join(options.dir, 'native.json'), 'utf8'));
const core = await loadCore(options.wasm);

let failed = false;
for (const [label, file, key] of [
  ['UTF-8 (with mark)', 'calls.csv', 'utf8'],
  ['gb18030', 'calls_gb18030.csv', 'gb18030'],
]) {
  const bytes = new Uint8Array(readFileSync(path.join(options.dir, file)));
  const parse = () => {
    const table = core.parseTable(bytes, file);
    if (!(table instanceof core.CsvTable)) throw new Error(`${file}: ${table.error}`);
    const figures = { rows: table.rowCount, tableBytes: table.memoryBytes };
    table.delete();
    return figures;
  };

  const coldStart = performance.now();
  const { rows, tableBytes } = parse();
  const coldMs = performance.now() - coldStart;
  let best = Infinity;
  for (let i = 0; i < options.repeat; ++i) {
    const start = cpuSeconds();
    parse();
    best = Math.min(best, cpuSeconds() - start);
  }

  const n = native[key];
  const ratio = (best * 1e3) / n.totalMs;
  const met = ratio <= TARGET_RATIO;
  if (rows !== n.rows) {
    console.error(`${file}: ${rows} rows in WebAssembly, ${n.rows} natively`);
    failed = true;
  }
  console.log(`${label}: ${(bytes.length / MB).toFixed(1)} MB, ${rows} rows (WebAssembly in Node ${process.version})`);
  console.log(`  decode + parse            ${(best * 1e3).toFixed(2).padStart(8)} ms  ${(bytes.length / MB / best).toFixed(0).padStart(7)} MB/s`);
  console.log(`  native decode + parse     ${n.totalMs.toFixed(2).padStart(8)} ms  ${(n.bytes / MB / (n.totalMs / 1e3)).toFixed(0).padStart(7)} MB/s`);
  console.log(`  WebAssembly / native      ${ratio.toFixed(2).padStart(8)} x   (target <= ${TARGET_RATIO} x: ${met ? 'met' : 'NOT MET'})`);
  console.log(`  first run                 ${coldMs.toFixed(2).padStart(8)} ms  (wall time, memory growth included)`);
  console.log(`  table memory              ${(tableBytes / MB).toFixed(1).padStart(8)} MB  ${(tableBytes / n.bytes).toFixed(2).padStart(7)} x file`);
  console.log(`  module memory after runs  ${(core.HEAPU8.length / MB).toFixed(1).padStart(8)} MB  ${(core.HEAPU8.length / n.bytes).toFixed(2).padStart(7)} x file`);
  console.log('');
}
process.exit(failed ? 1 : 0);
