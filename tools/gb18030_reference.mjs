#!/usr/bin/env node
// Reference outputs of TextDecoder('gb18030') for a fixed set of byte strings,
// read by intake/gb18030_test.cpp to compare the decoder with it.
//
// Output: one line per case, "<input as hex> <UTF-8 output as hex>" (an empty
// input is written as "-"), then a last line "end <number of cases>".
// The set is the same on every run (fixed seed):
//   - every lead 0x81..0xFE with every second byte 0x00..0xFF;
//   - every four-byte sequence up to U+FFFF, the pointers around the gaps,
//     a spread over the supplementary planes, and the largest byte values;
//   - sequences cut off by the end of the input, or broken at each byte and
//     followed by ASCII;
//   - random byte strings weighted towards the bytes that start, continue
//     or break sequences.

const decoder = new TextDecoder('gb18030');
const lines = [];

const toHex = (bytes) => (bytes.length === 0 ? '-' : Buffer.from(bytes).toString('hex'));
function add(bytes) {
  const text = decoder.decode(Uint8Array.from(bytes));
  lines.push(`${toHex(bytes)} ${toHex(Buffer.from(text, 'utf8'))}`);
}

function fourBytes(pointer) {
  return [0x81 + Math.floor(pointer / 12600), 0x30 + Math.floor((pointer % 12600) / 1260),
          0x81 + Math.floor((pointer % 1260) / 10), 0x30 + (pointer % 10)];
}

// Two-byte space, every second byte.
for (let lead = 0x81; lead <= 0xFE; lead++) {
  for (let trail = 0x00; trail <= 0xFF; trail++) add([lead, trail]);
}

// Four-byte space: all of the BMP part, the edges of the gaps, a spread above.
for (let p = 0; p <= 39419 + 10; p++) add(fourBytes(p));
for (let p = 189000 - 10; p <= 189000 + 10; p++) add(fourBytes(p));
for (let p = 189000; p <= 1237575; p += 997) add(fourBytes(p));
for (let p = 1237575 - 10; p <= 1237575 + 10; p++) add(fourBytes(p));
add([0xFE, 0x39, 0xFE, 0x39]);
add([0x84, 0x31, 0xA4, 0x39]);  // U+FFFF
add([0x84, 0x31, 0xA5, 0x30]);  // first pointer after the BMP part
add([0x90, 0x30, 0x81, 0x30]);  // U+10000
add([0xE3, 0x32, 0x9A, 0x35]);  // U+10FFFF
add([0xE3, 0x32, 0x9A, 0x36]);
add([0x84, 0x31, 0x95, 0x33]);  // byte-order mark

// Cut off by the end of the input, alone and after text.
const whole = [[0xB0, 0xA1], [0x81, 0x30, 0x81, 0x30], [0x90, 0x30, 0x81, 0x30], [0xFE, 0x39, 0xFE, 0x39]];
for (const seq of whole) {
  for (let k = 1; k < seq.length; k++) {
    add(seq.slice(0, k));
    add([0x61, 0xB0, 0xA1, ...seq.slice(0, k)]);
  }
}

// Broken at the second, third or fourth byte, followed by more input.
const breakers = [0x00, 0x0A, 0x2C, 0x2F, 0x30, 0x39, 0x3A, 0x40, 0x7F, 0x80, 0x81, 0xA1, 0xFE, 0xFF];
for (const b of breakers) {
  add([0x81, b, 0x41, 0x42]);
  add([0x81, 0x30, b, 0x41, 0x42]);
  add([0x81, 0x30, 0x81, b, 0x41, 0x42]);
  add([0x81, 0x30, b, 0x30, 0x41]);
  add([0x84, 0x31, 0xA4, b, 0x31, 0x32]);
}

// Random byte strings.
let seed = 0x18030;
function random() {  // mulberry32
  seed = (seed + 0x6D2B79F5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
function randomByte() {
  const r = random();
  if (r < 0.15) return pick(0x00, 0x7F);
  if (r < 0.35) return pick(0x30, 0x39);
  if (r < 0.80) return pick(0x81, 0xFE);
  if (r < 0.85) return 0x80;
  if (r < 0.90) return 0xFF;
  return pick(0x00, 0xFF);
}
for (let k = 0; k < 4000; k++) {
  const length = pick(0, 64);
  const bytes = [];
  for (let j = 0; j < length; j++) bytes.push(randomByte());
  add(bytes);
}

lines.push(`end ${lines.length}`);
process.stdout.write(lines.join('\n') + '\n');
