// A GB18030 encoder for the test inputs, built from the platform's own
// gb18030 decoder: every two-byte sequence and every four-byte sequence of the
// Basic Multilingual Plane is decoded once and the map is inverted.
let table = null;

function buildTable() {
  const decoder = new TextDecoder('gb18030');
  const map = new Map();
  const add = (bytes) => {
    const s = decoder.decode(Uint8Array.from(bytes));
    if (s.length === 1 && s !== '\ufffd' && !map.has(s)) map.set(s, bytes);
  };
  for (let a = 0x81; a <= 0xfe; a++) {
    for (let b = 0x40; b <= 0xfe; b++) if (b !== 0x7f) add([a, b]);
  }
  for (let a = 0x81; a <= 0x84; a++) {
    for (let b = 0x30; b <= 0x39; b++) {
      for (let c = 0x81; c <= 0xfe; c++) {
        for (let d = 0x30; d <= 0x39; d++) add([a, b, c, d]);
      }
    }
  }
  return map;
}

// The text as GB18030 bytes, or null when a character has no encoding here
// (characters outside the Basic Multilingual Plane) or when the bytes would
// also read as UTF-8 (a reader would then take them as UTF-8).
export function encodeGb18030(text) {
  table ??= buildTable();
  const out = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 0x80) out.push(code);
    else if (table.has(ch)) out.push(...table.get(ch));
    else return null;
  }
  const bytes = Buffer.from(out);
  if (new TextDecoder('gb18030').decode(bytes) !== text) return null;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return null;
  } catch {
    return bytes;
  }
}
