// Writes the CSV fixtures of this folder: small files, each showing one of
// the reader's rules. Deterministic; run again after editing a fixture:
//   node testdata/csv/make_fixtures.mjs
// then refresh the expected tables from the native build:
//   <build>/corvana_dump_table --out testdata/csv/expected testdata/csv/*.csv
// and read the diff before committing it.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const utf8 = (text) => Buffer.from(text, 'utf8');
const hex = (digits) => Buffer.from(digits.replace(/\s+/g, ''), 'hex');

// gb18030 bytes, each checked against the text they must decode to.
function gb18030(digits, text) {
  const bytes = hex(digits);
  const decoded = new TextDecoder('gb18030').decode(bytes);
  if (decoded !== text) throw new Error(`gb18030 bytes do not decode to ${JSON.stringify(text)}`);
  return bytes;
}

const callList =
  '订单编号,交付时间,车型,首呼接通情况,Q12备注/其他建议意见\r\n' +
  'DO20240315001,2024/3/15 10:23,星瀚 GT,接通并成功回访,"车很好，服务也好"\r\n' +
  'DO20240316002,2024-03-16,星瀚 SUV,空号,\r\n';

// A small xorshift generator, so the "random" file is the same on every run.
function randomBytes(count, seed) {
  let x = seed >>> 0;
  const out = Buffer.alloc(count);
  for (let i = 0; i < count; ++i) {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    out[i] = x & 0xff;
  }
  return out;
}

const fixtures = {
  // UTF-8 with a byte-order mark and CR LF line ends, as spreadsheet exports are.
  'utf8_bom.csv': Buffer.concat([hex('EF BB BF'), utf8(callList)]),
  // The same table saved as gb18030 with its own mark (84 31 95 33).
  'gb18030_bom.csv': gb18030(
    '84319533 b6a9b5a5b1e0bac52cbdbbb8b6cab1bce42cb3b5d0cd2ccad7baf4bdd3cda8c7e9bff62c513132b1b8d7a22fc6e4cbfbbda8d2e9d2e2bcfb0d0a' +
      '444f32303234303331353030312c323032342f332f31352031303a32332cd0c7e5ab2047542cbdd3cda8b2a2b3c9b9a6bbd8b7c32c22b3b5badcbac3a3acb7fecef1d2b2bac3220d0a' +
      '444f32303234303331363030322c323032342d30332d31362cd0c7e5ab205355562cbfd5bac52c0d0a',
    '\uFEFF' + callList),
  // gb18030 without a mark: two-byte and four-byte sequences, the single
  // byte 80 (the euro sign), an ideographic space to trim, and an
  // undecodable byte FF that becomes U+FFFD.
  'gb18030_plain.csv': gb18030(
    'bfcdbba7 2c b7b4c0a1 2c c6c0b7d6 2c b7fbbac5 0a' +
      'cdf5 81308a31 ceb0 2c a2e3 bcdbb8f1 a1a4 bacfc0ed a1a1 2c 35 2c 80 0a' +
      '95328236 c0ee 2c a1a1 a1a1 badcc2fad2e2 a3a1 2c 34 2c ff 0a',
    '客户,反馈,评分,符号\n王\u00e4伟,€价格·合理\u3000,5,€\n\u{20000}李,\u3000\u3000很满意！,4,\uFFFD\n'),
  // UTF-8 text with one invalid byte near the end: the whole file is read as gb18030.
  'utf8_one_invalid_byte.csv': Buffer.concat([utf8('姓名,日期\n张三,3月1日\n李四,3月2日'), hex('FF'), utf8('\n')]),
  // CR LF, lone CR and lone LF in one file; LF then CR is one line end plus
  // one empty (dropped) line; no line end after the last line.
  'line_ends_mixed.csv': utf8('名称,数量\r\n甲,1\r乙,2\n丙,3\n\r丁,4'),
  // Quoted line breaks (kept as written), doubled quotes, a quote that
  // toggles in the middle of a cell, commas inside quotes.
  'quoted_cells.csv': utf8(
    '编号,内容,备注\n' +
      '1,"第一行\r\n第二行",普通\n' +
      '2,"他说""好""",""\n' +
      '3,ab"c,d"e,x""y\n' +
      '4,"含,逗号","行尾\n换行"\n'),
  // Short rows are padded, long rows cut; a line of only commas or only
  // quoted empty cells is dropped; a line holding a space survives.
  'ragged_rows.csv': utf8('a,b,c\n1\n1,2,3,4,5\n,,\n"",""\n ,,\nx,y\n'),
  // Equal header names stay in the list (the rightmost one is read by name);
  // a trailing comma makes a header with the empty name.
  'duplicate_headers.csv': utf8('姓名,日期,姓名,\n张三,3/1,李四,多余\n王五,3/2\n'),
  // A header line without data lines is a table with zero rows.
  'header_only.csv': utf8('\uFEFF日期,外呼量,外呼接通量\r\n'),
  'empty.csv': Buffer.alloc(0),
  'blank_lines_only.csv': utf8('\r\n\n,,\n"",""\r\n\r'),
  'bom_only.csv': hex('EF BB BF'),
  // The white-space set: ideographic space, no-break space, tabs, U+FEFF,
  // U+2028 and U+205F are trimmed; U+200B and U+0085 are not white space.
  'white_space.csv': utf8(
    '\u3000姓名\t, 日期 ,\u00a0备注\n' +
      '\u3000\u3000张三\u3000,\t2024-03-01\t,\u200b保留\u200b\n' +
      ' \n' +
      '\u0085甲\u0085,\uFEFF乙\uFEFF,\u2028丙\u205f\n'),
  // A quote left open runs to the end of the file.
  'open_quote_at_end.csv': utf8('a,b\n1,"open\nquote, never closed'),
  // UTF-16 is not detected: it goes down the gb18030 path like any non-UTF-8 file.
  'utf16le.csv': Buffer.concat([hex('FF FE'), Buffer.from('姓名,日期\r\n张三,3/1\r\n', 'utf16le')]),
  // Arbitrary bytes never make the reader fail or crash.
  'random_binary.csv': randomBytes(1024, 20240315),
};

for (const [name, bytes] of Object.entries(fixtures)) {
  writeFileSync(path.join(here, name), bytes);
}
console.log(`wrote ${Object.keys(fixtures).length} fixtures`);
