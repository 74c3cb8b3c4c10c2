#!/usr/bin/env node
// Generates intake/gb18030_tables.inc, the index tables of the gb18030
// decoder, from the gb18030 TextDecoder of Node (built with full ICU).
//
//   node tools/gen_gb18030_tables.mjs           writes the file
//   node tools/gen_gb18030_tables.mjs --check   fails when the file is stale
//
// The output depends only on the decoder's mapping, so runs are repeatable.
// Before anything is written, the decoder is checked against the points where
// the web's gb18030 mapping differs from older GB18030 tables and converters
// (the single byte 0x80, 0xA3 0xA0, the 2005 swap, the 2022 two-byte
// changes, the four-byte limits); a decoder that disagrees stops the run.

import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const OUTPUT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'intake', 'gb18030_tables.inc');

const TWO_BYTE_COUNT = 126 * 190;   // lead 0x81..0xFE × trail 0x40..0x7E, 0x80..0xFE
const FOUR_BYTE_BMP_LAST = 39419;   // 0x84 0x31 0xA4 0x39 → U+FFFF
const SPECIAL_POINTER = 7457;       // 0x81 0x35 0xF4 0x37 → U+E7C7, outside the ranges

// Fatal, so that an undecodable sequence is told apart from a real U+FFFD
// (0x84 0x31 0xA4 0x37 is U+FFFD itself).
const decoder = new TextDecoder('gb18030', { fatal: true });
const UNDECODABLE = -1;

function fail(message) {
  console.error(`gen_gb18030_tables: ${message}`);
  process.exit(1);
}

function decodeOne(bytes) {
  let text;
  try {
    text = decoder.decode(Uint8Array.from(bytes));
  } catch {
    return UNDECODABLE;
  }
  const points = [...text].map((c) => c.codePointAt(0));
  return points.length === 1 ? points[0] : null;
}

function fourBytes(pointer) {
  const b1 = 0x81 + Math.floor(pointer / 12600);
  const b2 = 0x30 + Math.floor((pointer % 12600) / 1260);
  const b3 = 0x81 + Math.floor((pointer % 1260) / 10);
  const b4 = 0x30 + (pointer % 10);
  return [b1, b2, b3, b4];
}

const hex = (n) => 'U+' + n.toString(16).toUpperCase().padStart(4, '0');

// ---- the decoder must follow the web's gb18030 mapping ---------------------
const anchors = [
  [[0x80], 0x20AC],                    // single byte euro sign
  [[0xA2, 0xE3], 0x20AC],
  [[0xA1, 0x40], 0xE4C6],              // user-defined area stays in the PUA
  [[0xA3, 0xA0], 0x3000],              // not U+E5E5
  [[0xA8, 0xBC], 0x1E3F],              // 2005 swap
  [fourBytes(SPECIAL_POINTER), 0xE7C7],
  [[0xA6, 0xD9], 0xFE10],              // 2022: vertical forms out of the PUA
  [[0xA6, 0xF3], 0xFE19],
  [[0xFE, 0x59], 0x9FB4],              // 2022: CJK out of the PUA
  [[0xFE, 0xA0], 0x9FBB],
  [[0xFE, 0x51], 0xE816],              // unchanged PUA entry
  [[0x84, 0x31, 0x82, 0x36], 0xFE10],  // four-byte forms keep their ranges
  [[0x81, 0x30, 0x81, 0x30], 0x0080],
  [[0x84, 0x31, 0xA4, 0x39], 0xFFFF],
  [[0x90, 0x30, 0x81, 0x30], 0x10000],
  [[0xE3, 0x32, 0x9A, 0x35], 0x10FFFF],
];
for (const [bytes, expected] of anchors) {
  const got = decodeOne(bytes);
  if (got !== expected) {
    fail(`TextDecoder('gb18030') decodes ${bytes.map((b) => b.toString(16)).join(' ')} ` +
         `as ${got === null ? 'not one character' : got === UNDECODABLE ? 'an error' : hex(got)}, expected ${hex(expected)}`);
  }
}
for (const bytes of [[0xFF], [0x84, 0x31, 0xA5, 0x30], [0x8F, 0x39, 0xFE, 0x39], [0xE3, 0x32, 0x9A, 0x36]]) {
  if (decodeOne(bytes) !== UNDECODABLE) fail(`${bytes.map((b) => b.toString(16)).join(' ')} must not decode`);
}

// ---- two-byte index: pointer → BMP code point, 0 when unmapped -------------
const twoByte = new Array(TWO_BYTE_COUNT).fill(0);
for (let pointer = 0; pointer < TWO_BYTE_COUNT; pointer++) {
  const lead = 0x81 + Math.floor(pointer / 190);
  const offset = pointer % 190;
  const trail = offset + (offset < 0x3F ? 0x40 : 0x41);
  const cp = decodeOne([lead, trail]);
  if (cp === null) fail(`two-byte ${lead.toString(16)} ${trail.toString(16)} gives more than one character`);
  if (cp === UNDECODABLE) continue;
  if (cp < 0x80 || cp > 0xFFFF) fail(`two-byte pointer ${pointer} maps to ${hex(cp)}, outside the table's range`);
  twoByte[pointer] = cp;
}

// ---- four-byte ranges: the pointers where code point − pointer changes -----
const ranges = [];
let lastDelta = null;
for (let pointer = 0; pointer <= FOUR_BYTE_BMP_LAST; pointer++) {
  const cp = decodeOne(fourBytes(pointer));
  if (cp === null || cp === UNDECODABLE) fail(`four-byte pointer ${pointer} does not decode`);
  if (pointer === SPECIAL_POINTER) continue;  // handled by the decoder itself
  if (cp - pointer !== lastDelta) {
    ranges.push([pointer, cp]);
    lastDelta = cp - pointer;
  }
}
// The table must reproduce every BMP four-byte sequence.
for (let pointer = 0, r = 0; pointer <= FOUR_BYTE_BMP_LAST; pointer++) {
  while (r + 1 < ranges.length && ranges[r + 1][0] <= pointer) r++;
  const expected = pointer === SPECIAL_POINTER ? 0xE7C7 : ranges[r][1] + pointer - ranges[r][0];
  if (decodeOne(fourBytes(pointer)) !== expected) fail(`ranges table is wrong at pointer ${pointer}`);
}
if (ranges.some(([p, cp]) => p > 0xFFFF || cp > 0xFFFF)) fail('ranges do not fit in 16 bits');

// ---- output ----------------------------------------------------------------
function rows(values, perLine, width) {
  const lines = [];
  for (let i = 0; i < values.length; i += perLine) {
    lines.push('    ' + values.slice(i, i + perLine)
      .map((v) => '0x' + v.toString(16).toUpperCase().padStart(width, '0')).join(',') + ',');
  }
  return lines.join('\n');
}

const text = `// Generated by tools/gen_gb18030_tables.mjs from TextDecoder('gb18030'); do not edit.
// Index tables of the gb18030 decoder (intake/gb18030.cpp).

// Two-byte sequences: pointer (lead − 0x81) × 190 + (trail − (trail < 0x7F ? 0x40 : 0x41))
// → BMP code point; 0 marks a sequence that does not decode.
constexpr std::size_t GB18030_TWO_BYTE_COUNT = ${TWO_BYTE_COUNT};
constexpr std::uint16_t GB18030_TWO_BYTE[GB18030_TWO_BYTE_COUNT] = {
${rows(twoByte, 16, 4)}
};

// Four-byte sequences up to U+FFFF: each entry starts a run of pointers whose code
// points rise with the pointer (code point = first code point + pointer − first pointer).
// Pointer ${SPECIAL_POINTER} (U+E7C7) is outside every run.
constexpr std::size_t GB18030_RANGE_COUNT = ${ranges.length};
constexpr std::uint16_t GB18030_RANGE_POINTERS[GB18030_RANGE_COUNT] = {
${rows(ranges.map((r) => r[0]), 12, 4)}
};
constexpr std::uint16_t GB18030_RANGE_CODE_POINTS[GB18030_RANGE_COUNT] = {
${rows(ranges.map((r) => r[1]), 12, 4)}
};
`;

if (process.argv.includes('--check')) {
  let current = '';
  try { current = readFileSync(OUTPUT, 'utf8'); } catch { /* missing reads as stale */ }
  if (current !== text) fail(`${path.relative(process.cwd(), OUTPUT)} is not what the generator writes; run it again`);
  console.log(`gb18030 tables are current (${TWO_BYTE_COUNT} two-byte entries, ${ranges.length} ranges)`);
} else {
  writeFileSync(OUTPUT, text);
  const unmapped = twoByte.filter((v) => v === 0).length;
  console.log(`wrote ${OUTPUT}: ${TWO_BYTE_COUNT} two-byte entries (${unmapped} unmapped), ${ranges.length} ranges`);
}
