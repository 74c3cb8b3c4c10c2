// Writes a table of intended cell values as CSV text in the awkward ways that
// real exports and hand-edited files take (quotes, blanks around cells, mixed
// line ends, blank and comma-only lines, ragged rows), and returns the table
// that a correct reader makes of that text: headers and kept rows, trimmed.
import { isWhiteSpace, trim } from './model.mjs';

// Blanks that may stand around a cell outside quotes (no line breaks there).
const OUTER_BLANKS = [' ', '  ', '\t', '\u3000', '\u00a0', '\u2003', '\u202f', '\u205f', '\u000b', '\u000c', ' \u3000 '];
// Blanks that may stand inside the quotes, line breaks included.
const INNER_BLANKS = [...OUTER_BLANKS, '\n', '\r\n', '\r', ' \n\u3000'];
const LINE_ENDS = ['\n', '\r\n', '\r'];

const needsQuotes = (v) => /[",\r\n]/.test(v);
const escape = (v) => v.replace(/"/g, '""');

// One cell as written, and the raw text a reader collects for it before trimming.
function writeCell(rng, value, style) {
  const outerL = rng.chance(style.blankRate) ? rng.pick(OUTER_BLANKS) : '';
  const outerR = rng.chance(style.blankRate) ? rng.pick(OUTER_BLANKS) : '';
  const special = needsQuotes(value);
  let body;
  let raw;
  if (!special && value !== '' && rng.chance(0.08)) {
    // Two quotes in the middle of an unquoted cell vanish.
    const at = rng.int(0, value.length);
    body = value.slice(0, at) + '""' + value.slice(at);
    raw = value;
  } else if (value !== '' && rng.chance(0.12)) {
    // Quotes around a middle stretch of the cell; every comma, quote and line
    // break of the value must lie inside that stretch.
    const specials = [...value.matchAll(/[",\r\n]/g)].map((m) => m.index);
    const lo = specials.length ? specials[0] : rng.int(0, value.length);
    const hi = specials.length ? specials[specials.length - 1] + 1 : lo;
    const i = rng.int(0, lo);
    const j = rng.int(hi, value.length);
    body = value.slice(0, i) + '"' + escape(value.slice(i, j)) + '"' + value.slice(j);
    raw = value;
  } else if (special || rng.chance(style.quoteRate)) {
    const innerL = rng.chance(style.blankRate) ? rng.pick(INNER_BLANKS) : '';
    const innerR = rng.chance(style.blankRate) ? rng.pick(INNER_BLANKS) : '';
    body = '"' + escape(innerL + value + innerR) + '"';
    raw = innerL + value + innerR;
  } else {
    body = value;
    raw = value;
  }
  return { text: outerL + body + outerR, raw: outerL + raw + outerR };
}

function writeLine(rng, values, style) {
  const cells = values.map((v) => writeCell(rng, v, style));
  return { text: cells.map((c) => c.text).join(','), kept: cells.some((c) => c.raw !== '') };
}

// headers: intended header texts; rows: arrays of intended cell values (each
// already trimmed). Returns { text, table }.
export function writeCsv(rng, headers, rows, options = {}) {
  const style = {
    blankRate: rng.pick([0, 0.05, 0.2, 0.5]),
    quoteRate: rng.pick([0, 0.1, 0.5]),
  };
  for (const v of [...headers, ...rows.flat()]) {
    if (trim(v) !== v) throw new Error(`generator bug: untrimmed value ${JSON.stringify(v)}`);
  }
  const lineEnd = () => (rng.chance(0.7) ? style.lineEnd ??= rng.pick(LINE_ENDS) : rng.pick(LINE_ENDS));
  const noise = () => {
    // Lines that a reader drops: empty lines and lines of bare commas or empty quotes.
    const kinds = ['', ',,,', '"",""', ','.repeat(headers.length - 1)];
    return rng.pick(kinds) + lineEnd();
  };

  let text = options.bom ?? rng.chance(0.3) ? '\ufeff' : '';
  if (rng.chance(0.15)) text += noise();
  const headerLine = writeLine(rng, headers, style);
  text += headerLine.text;
  const table = { headers: [...headers], rows: [] };

  for (const values of rows) {
    text += lineEnd();
    if (rng.chance(0.05)) text += noise();
    let written = [...values];
    // Short rows: trailing empty cells left out.
    while (written.length > 1 && written[written.length - 1] === '' && rng.chance(0.5)) written.pop();
    // Long rows: cells beyond the header count are ignored.
    if (rng.chance(0.05)) written.push(...rng.pick([['多余'], ['', 'x,y'], ['']]));
    const line = writeLine(rng, written, style);
    text += line.text;
    if (line.kept) table.rows.push(headers.map((_, i) => values[i] ?? ''));
  }
  if (rng.chance(0.6)) {
    text += lineEnd();
    if (rng.chance(0.15)) text += noise();
  }
  return { text, table };
}

export { isWhiteSpace };
