// The WebAssembly build's strict UTF-8 check (the one on 128-bit vectors,
// intake/utf8_check_simd128.cpp) against the platform's strict UTF-8 decoder,
// through decodeCsvBytes: bytes that are strict UTF-8 come back as that text,
// any others are read as gb18030. The cases are generated: the edge sequences
// at every offset inside longer texts and at their end, so that every position
// in the check's 16-byte blocks and 64-byte runs of ASCII and every crossing
// between them is seen, and randomly damaged text. The native build holds its
// vectorised check to the same answers in intake/utf8_check_test.cpp.
//   CORVANA_WASM_DIR=build/wasm node --test intake/utf8_check_wasm.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreForTests } from '../wasm/wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');

const loaded = await coreForTests(wasmDir, test);
const { skip } = loaded;
const { core } = loaded;

const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: false });
const gb18030 = new TextDecoder('gb18030');
function referenceDecode(bytes) {
  try {
    return strict.decode(bytes);
  } catch {
    return gb18030.decode(bytes);
  }
}

// The first input on which the module decodes otherwise, as hex, or null.
function firstDisagreement(inputs) {
  for (const bytes of inputs) {
    if (core.decodeCsvBytes(bytes) !== referenceDecode(bytes)) return Buffer.from(bytes).toString('hex');
  }
  return null;
}

const EDGES = {
  twoByteSmallest: [0xc2, 0x80], overlongTwoByte: [0xc1, 0xbf], threeByteSmallest: [0xe0, 0xa0, 0x80],
  overlongThreeByte: [0xe0, 0x9f, 0xbf], lastBeforeSurrogates: [0xed, 0x9f, 0xbf], firstSurrogate: [0xed, 0xa0, 0x80],
  lastSurrogate: [0xed, 0xbf, 0xbf], fourByteSmallest: [0xf0, 0x90, 0x80, 0x80], overlongFourByte: [0xf0, 0x8f, 0xbf, 0xbf],
  largestCodePoint: [0xf4, 0x8f, 0xbf, 0xbf], aboveUnicode: [0xf4, 0x90, 0x80, 0x80], leadF5: [0xf5, 0x80, 0x80, 0x80],
  byteFF: [0xff], strayContinuation: [0x80], truncatedThreeByte: [0xe5, 0x9b], truncatedFourByte: [0xf0, 0x9f, 0x98],
  threeByteCutByAscii: [0xe5, 0x9b, 0x2c], chineseCharacter: [0xe5, 0x9b, 0x9e],
  truncatedTwoByte: [0xc3], fourByteCutByLead: [0xf0, 0x9f, 0xe5, 0x9b, 0x9e],
  continuationAfterTwoByte: [0xc3, 0xa9, 0xa9], continuationAfterThreeByte: [0xe5, 0x9b, 0x9e, 0x80],
  continuationAfterFourByte: [0xf0, 0x9f, 0x98, 0x80, 0x80],
};
const UNITS = [[0x61], [0xe5, 0x9b, 0x9e], [0xf0, 0x9f, 0x98, 0x80]];

test('every edge sequence at every offset of ASCII, Chinese and four-byte text, and at its end', { skip }, () => {
  for (const [name, edge] of Object.entries(EDGES)) {
    const inputs = [];
    for (const unit of UNITS) {
      const filler = [];
      while (filler.length < 150) filler.push(...unit);
      for (let offset = 0; offset <= filler.length; offset += unit.length) {
        inputs.push(Uint8Array.from([...filler.slice(0, offset), ...edge, ...filler.slice(offset)]));
        inputs.push(Uint8Array.from([...filler.slice(0, offset), ...edge]));
      }
    }
    assert.equal(firstDisagreement(inputs), null, name);
  }
});

test('randomly damaged text', { skip }, () => {
  let seed = 20251215;
  // In 32-bit integers: as a product of doubles the step loses its low bits
  // and falls into a cycle of about ten thousand values.
  const random = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 8) % n;
  };
  // A run of 70 ASCII bytes among them reaches the check's 64-byte ASCII path.
  const units = [[0x61], [0x2c], [0x0d, 0x0a], [0xc3, 0xa9], [0xe5, 0x9b, 0x9e], [0xe8, 0xae, 0xbf],
    [0xef, 0xbb, 0xbf], [0xf0, 0x9f, 0x98, 0x80], [0xf4, 0x8f, 0xbf, 0xbf], new Array(70).fill(0x61)];
  const inputs = [];
  for (let round = 0; round < 3000; ++round) {
    const text = [];
    const length = random(300);
    while (text.length < length) text.push(...units[random(units.length)]);
    inputs.push(Uint8Array.from(text));
    if (text.length === 0) continue;
    const at = random(text.length);
    switch (random(4)) {
      case 0: text[at] = random(256); break;
      case 1: text.splice(at, 1); break;
      case 2: text.splice(at, 0, 0x80 + random(128)); break;
      default: text.length = at;
    }
    inputs.push(Uint8Array.from(text));
  }
  assert.equal(firstDisagreement(inputs), null);
});
