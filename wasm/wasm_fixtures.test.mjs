// The WebAssembly build reads every CSV fixture of testdata/csv into the same
// table as the native build: both are checked against the dumps in
// testdata/csv/expected (the native side in intake/csv_fixtures_test.cpp).
// Also checks the shape of the exports the page relies on.
//   CORVANA_WASM_DIR=build/wasm node --test wasm/wasm_fixtures.test.mjs
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreFiles, coreForTests } from './wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');
const fixtureDir = path.join(sourceDir, 'testdata', 'csv');
const fixtures = readdirSync(fixtureDir).filter((name) => name.endsWith('.csv')).sort();

const loaded = await coreForTests(wasmDir, test);
const { skip } = loaded;
const { core } = loaded;

const fixtureBytes = (name) => new Uint8Array(readFileSync(path.join(fixtureDir, name)));
const expectedDump = (name) =>
  JSON.parse(readFileSync(path.join(fixtureDir, 'expected', name.replace(/\.csv$/, '.json')), 'utf8'));

// The same canonical dump as tools/dump_table.h, read through the handle.
function dumpTable(bytes, fileName) {
  const table = core.parseTable(bytes, fileName);
  if (!(table instanceof core.CsvTable)) return { fileName, error: table.error };
  try {
    const headers = table.headers;
    const rows = [];
    for (let r = 0; r < table.rowCount; ++r) {
      const row = [];
      for (let c = 0; c < table.columnCount; ++c) row.push(table.cell(r, c));
      rows.push(row);
    }
    // A header name reads the rightmost column of that name.
    for (const name of headers) assert.equal(table.column(name), headers.lastIndexOf(name), `column(${name})`);
    assert.equal(table.fileName, fileName);
    return { fileName, headers, rowCount: table.rowCount, rows };
  } finally {
    table.delete();
  }
}

// What the reader's decoding must give, by the platform's own decoders:
// strict UTF-8 without its byte-order mark, else gb18030.
function referenceDecode(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('gb18030').decode(bytes);
  }
}

for (const name of fixtures) {
  test(`fixture ${name} reads as its expected dump`, { skip }, () => {
    assert.deepEqual(dumpTable(fixtureBytes(name), name), expectedDump(name));
  });
  test(`fixture ${name} decodes as the platform decoders do`, { skip }, () => {
    assert.equal(core.decodeCsvBytes(fixtureBytes(name)), referenceDecode(fixtureBytes(name)));
  });
}

test('a byte string and an ArrayBuffer read like a Uint8Array', { skip }, () => {
  for (const name of ['gb18030_plain.csv', 'quoted_cells.csv', 'random_binary.csv']) {
    const bytes = fixtureBytes(name);
    const expected = expectedDump(name);
    assert.deepEqual(dumpTable(Buffer.from(bytes).toString('latin1'), name), expected);
    assert.deepEqual(dumpTable(bytes.slice().buffer, name), expected);
  }
});

test('a refused file gives a plain {error} object, not a handle', { skip }, () => {
  const result = core.parseTable(new Uint8Array(0), 'empty.csv');
  assert.ok(!(result instanceof core.CsvTable));
  assert.deepEqual({ ...result }, { error: 'CSV文件为空' });
});

test('cells outside the table read as empty text', { skip }, () => {
  const table = core.parseTable(new TextEncoder().encode('a,b\n1,2\n'), 'small.csv');
  try {
    assert.equal(table.cell(0, 1), '2');
    for (const [row, col] of [[1, 0], [0, 2], [-1, 0], [0, -1]]) assert.equal(table.cell(row, col), '');
    assert.equal(table.column('absent'), -1);
    assert.ok(table.memoryBytes > 0);
  } finally {
    table.delete();
  }
});

test('input that is not file bytes is a TypeError', { skip }, () => {
  assert.throws(() => core.parseTable('中文', 'x.csv'), TypeError);
  assert.throws(() => core.parseTable(42, 'x.csv'), TypeError);
  assert.throws(() => core.parseTable([0x61], 'x.csv'), TypeError);
});

test('the glue runs under a content-security policy without eval', { skip }, () => {
  const glue = readFileSync(coreFiles(wasmDir).glue, 'utf8');
  assert.ok(!glue.includes('new Function'), 'the glue creates functions from text');
  assert.ok(!/\beval\(/.test(glue), 'the glue calls eval');
});

test('texts cross into JavaScript with every U+FEFF and U+0000 kept', { skip }, () => {
  // Long enough that a TextDecoder, not a character loop, turns them into strings.
  const a = 'a'.repeat(20);
  const b = 'b'.repeat(20);
  const mark = [0x84, 0x31, 0x95, 0x33];
  const gb = Uint8Array.from([...mark, ...Buffer.from(a), 0x00, ...mark, ...Buffer.from(b), 0xff]);
  assert.equal(core.decodeCsvBytes(gb), `\uFEFF${a}\u0000\uFEFF${b}\uFFFD`);
  const utf8 = new TextEncoder().encode(`${a}\u0000\uFEFF${b}`);
  assert.equal(core.decodeCsvBytes(utf8), `${a}\u0000\uFEFF${b}`);
});
