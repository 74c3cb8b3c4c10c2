// The counts of the daily report computed by the database engine, for the
// comparison in bench/daily_vs_duckdb.mjs. Run as a process of its own, so
// that it is timed whole, as corvana-report is:
//   node bench/duckdb_daily_counts.mjs DATE ROSTER DELIVERY AFTER_SALES LOW_SCORE LFP FAULT_REPAIR
// Prints one line of JSON: {rosterNames, lines: [{daily, mtd, people: {name: {outbound, connected}}}]},
// the lines in the order of the daily report.
//
// The SQL applies the daily counting rules to the files as they are (every
// cell read as text, trimmed of the same white space, dates read in the same
// forms), so that its totals can be checked against corvana-report's. The
// engine reads UTF-8 only: a file in gb18030 (the roster, as a spreadsheet
// saves plain "CSV") is decoded here first into a UTF-8 copy, which is part
// of the engine's time.
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { DuckDBInstance } from '@duckdb/node-api';

const [date, rosterPath, ...linePaths] = process.argv.slice(2);
if (!/^\d{4}-\d{2}-\d{2}$/.test(date ?? '') || linePaths.length !== 5) {
  console.error('usage: node bench/duckdb_daily_counts.mjs YYYY-MM-DD ROSTER DELIVERY AFTER_SALES LOW_SCORE LFP FAULT_REPAIR');
  process.exit(2);
}

// The attempt columns: each attempt's time column under one of its names, and its result column.
const ATTEMPTS = [
  { time: ['首呼时间'], result: '首呼接通情况' },
  { time: ['二呼时间（首呼未完成回访）', '二呼时间'], result: '二呼接通情况' },
  { time: ['三呼时间（二呼未完成回访）', '三呼时间'], result: '三呼接通情况' },
  { time: ['四呼时间（三呼未完成回访）', '四呼时间'], result: '四呼接通情况' },
];
// Lines in the order of the daily report: how many attempts count, and whether
// a connected call is the final success (general) or a successful attempt (low score).
const LINES = [
  { attempts: 3, lowScore: false },
  { attempts: 4, lowScore: false },
  { attempts: 2, lowScore: true },
  { attempts: 4, lowScore: false },
  { attempts: 3, lowScore: false },
];
const CONTACT_RESULTS = ['接通并成功回访', '接通但拒绝回访', '未接通/通话中/拒接', '空号'];
const SUCCESS = CONTACT_RESULTS[0];
// The white space that every trim removes, as ranges of code points.
const WHITE_SPACE_RANGES = [[0x09, 0x0d], [0x20], [0xa0], [0x1680], [0x2000, 0x200a], [0x2028, 0x2029], [0x202f],
  [0x205f], [0x3000], [0xfeff]];
// A character class of it, as the engine's regular expressions (\x{...}) and JavaScript's (\u{...}) write it.
const whiteSpaceClass = (escape) =>
  `[${WHITE_SPACE_RANGES.map((r) => r.map((c) => escape(c.toString(16).padStart(4, '0'))).join('-')).join('')}]`;
const WHITE_SPACE = whiteSpaceClass((hex) => `\\x{${hex}}`);
const JS_WHITE_SPACE = whiteSpaceClass((hex) => `\\u{${hex}}`);

const sqlText = (s) => `'${s.replaceAll("'", "''")}'`;
const ident = (s) => `"${s.replaceAll('"', '""')}"`;

// The header line of a file, to pick the attempt columns by name as the report does.
function headers(path) {
  const fd = openSync(path, 'r');
  const buffer = Buffer.alloc(64 * 1024);
  const n = readSync(fd, buffer, 0, buffer.length, 0);
  closeSync(fd);
  const first = buffer.subarray(0, n).toString('utf8').replace(/^\uFEFF/, '').split(/\r?\n/)[0];
  return first.split(',').map((h) => h.replace(new RegExp(`^${JS_WHITE_SPACE}+|${JS_WHITE_SPACE}+$`, 'gu'), ''));
}

const readCsv = (path) =>
  `read_csv(${sqlText(path)}, header = true, all_varchar = true, delim = ',', quote = '"', escape = '"')`;

function lineQuery(index, path) {
  const line = LINES[index];
  const names = headers(path);
  const attempts = ATTEMPTS.slice(0, line.attempts).map((a) => ({
    time: a.time.find((t) => names.includes(t)),
    result: a.result,
  }));
  const days = attempts.map((a, i) => `cell_day(${ident(a.time)}) AS d${i}, result_of(${ident(a.result)}) AS r${i}`);
  const finalDay = line.lowScore ? 'NULL::DATE' : `cell_day("最终成功回访时间")`;
  const contact = (i) => `r${i} IN (${CONTACT_RESULTS.map(sqlText).join(', ')})`;
  const count = (window, what) =>
    attempts.map((_, i) => `(CASE WHEN d${i} ${window} AND ${what(i)} THEN 1 ELSE 0 END)`).join(' + ');
  const connected = (window) =>
    line.lowScore ? count(window, (i) => `r${i} = ${sqlText(SUCCESS)}`) : `(CASE WHEN f ${window} THEN 1 ELSE 0 END)`;
  const DAY = '= DATE $day';
  const MTD = 'BETWEEN DATE $mtd AND DATE $day';
  return `
    SELECT ${index} AS line, agent,
           sum(day_out)::BIGINT AS day_out, sum(day_conn)::BIGINT AS day_conn,
           sum(mtd_out)::BIGINT AS mtd_out, sum(mtd_conn)::BIGINT AS mtd_conn
    FROM (
      SELECT trim_ws("回访人") AS agent,
             ${count(DAY, contact)} AS day_out, ${connected(DAY)} AS day_conn,
             ${count(MTD, contact)} AS mtd_out, ${connected(MTD)} AS mtd_conn
      FROM (SELECT "回访人", ${days.join(', ')}, ${finalDay} AS f FROM ${readCsv(path)})
    )
    GROUP BY agent`;
}

// The first day of the month to date: the 8th of this month from the 8th on, else of the month before.
function mtdStart(isoDate) {
  const [y, m, d] = isoDate.split('-').map(Number);
  const first = d >= 8 ? new Date(Date.UTC(y, m - 1, 8)) : new Date(Date.UTC(y, m - 2, 8));
  return first.toISOString().slice(0, 10);
}

// The path of a file the engine can read: the file itself when it is UTF-8,
// else a UTF-8 copy of its gb18030 text in `copies`.
function utf8Path(file, copies) {
  const bytes = readFileSync(file);
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return file;
  } catch {
    const copy = path.join(copies, path.basename(file));
    writeFileSync(copy, new TextDecoder('gb18030').decode(bytes));
    return copy;
  }
}

const copies = mkdtempSync(path.join(os.tmpdir(), 'corvana-duckdb-'));
process.on('exit', () => rmSync(copies, { recursive: true, force: true }));

const instance = await DuckDBInstance.create(':memory:');
const db = await instance.connect();
await db.run(`CREATE MACRO trim_ws(t) AS regexp_replace(coalesce(t, ''), '^${WHITE_SPACE}+|${WHITE_SPACE}+$', '', 'g')`);
await db.run(`CREATE MACRO strip_ws(t) AS regexp_replace(coalesce(t, ''), '${WHITE_SPACE}+', '', 'g')`);
// A cell's calendar day: the date at its start as Y-M-D, Y/M/D or Y年M月D日, months
// and days beyond their range carried over as a calendar does; NULL when there is none.
// A result cell without its white space; most cells hold none, and skip the replacement.
await db.run(`CREATE MACRO result_of(t) AS CASE WHEN coalesce(t, '') IN (${CONTACT_RESULTS.map(sqlText).join(', ')})
  THEN t ELSE strip_ws(t) END`);
// A cell's calendar day: the date at its start as Y-M-D, Y/M/D or Y年M月D日 (white space
// before it ignored), months and days beyond their range carried over as a calendar
// does; NULL when there is none.
await db.run(`CREATE MACRO ymd_parts(t) AS regexp_extract(coalesce(t, ''),
  '^${WHITE_SPACE}*([0-9]{4})(?:[-/]([0-9]{1,2})[-/]([0-9]{1,2})|年([0-9]{1,2})月([0-9]{1,2})日)',
  ['y', 'm', 'd', 'cm', 'cd'])`);
await db.run(`CREATE MACRO day_of_parts(p) AS CASE WHEN p.y = '' THEN NULL
  ELSE (make_date(p.y::INT, 1, 1) + to_months(coalesce(nullif(p.m, ''), p.cm)::INT - 1))::DATE
       + (coalesce(nullif(p.d, ''), p.cd)::INT - 1) END`);
await db.run('CREATE MACRO cell_day(t) AS day_of_parts(ymd_parts(t))');

const day = date;
const mtd = mtdStart(date);
const sql = LINES.map((_, i) => lineQuery(i, linePaths[i])).join('\nUNION ALL\n')
  .replaceAll('DATE $day', `DATE ${sqlText(day)}`).replaceAll('DATE $mtd', `DATE ${sqlText(mtd)}`);

const rosterReader = await db.runAndReadAll(
  `SELECT DISTINCT trim_ws("姓名") AS name FROM ${readCsv(utf8Path(rosterPath, copies))} WHERE trim_ws("姓名") <> ''`);
const rosterNames = rosterReader.getRowObjects().map((r) => r.name);
const onRoster = new Set(rosterNames);

const reader = await db.runAndReadAll(sql);
const lines = LINES.map(() => ({ daily: { outbound: 0, connected: 0 }, mtd: { outbound: 0, connected: 0 }, people: {} }));
for (const r of reader.getRowObjects()) {
  const line = lines[r.line];
  const [dayOut, dayConn, mtdOut, mtdConn] = [r.day_out, r.day_conn, r.mtd_out, r.mtd_conn].map(Number);
  line.daily.outbound += dayOut;
  line.daily.connected += dayConn;
  line.mtd.outbound += mtdOut;
  line.mtd.connected += mtdConn;
  if (onRoster.has(r.agent)) line.people[r.agent] = { outbound: dayOut, connected: dayConn };
}
for (const line of lines) {
  for (const name of rosterNames) line.people[name] ??= { outbound: 0, connected: 0 };
}
console.log(JSON.stringify({ rosterNames, lines }));
