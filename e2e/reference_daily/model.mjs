// An independent model of the daily figures that `corvana-report daily --json`
// prints, written in plain JavaScript so that the C++ core can be checked
// against a second reading of the counting rules.
//
// Tables here are already parsed: { headers: [text], rows: [[text]] } with
// every cell trimmed. A row holds one cell per header position; a lookup by
// name takes the rightmost column of that name.

// ---- white space --------------------------------------------------------

const WHITE_SPACE = new Set([
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680,
  0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a,
  0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff,
]);

export const isWhiteSpace = (ch) => WHITE_SPACE.has(ch.codePointAt(0));

export function trim(text) {
  const chars = Array.from(text ?? '');
  let a = 0;
  let b = chars.length;
  while (a < b && isWhiteSpace(chars[a])) a++;
  while (b > a && isWhiteSpace(chars[b - 1])) b--;
  return chars.slice(a, b).join('');
}

export const removeWhiteSpace = (text) => Array.from(text ?? '').filter((c) => !isWhiteSpace(c)).join('');

// ---- tables -------------------------------------------------------------

export const hasHeader = (table, name) => table.headers.includes(name);

// Index of the column a row lookup reads for a name: the rightmost of equal names.
export const columnOf = (table, name) => table.headers.lastIndexOf(name);

export const cellAt = (row, column) => (column < 0 ? '' : row[column] ?? '');

export function findHeader(table, alternatives) {
  for (const name of alternatives) if (hasHeader(table, name)) return name;
  return '';
}

// ---- dates --------------------------------------------------------------

// Dates are whole day numbers (days since 1970-01-01); no time of day exists.
const dayNumber = (y, m, d) => Date.UTC(y, m - 1, d) / 86400000;

export function parseCellDate(text) {
  let t = trim(text ?? '');
  if (t === '') return null;
  const cn = /^([0-9]{4})年([0-9]{1,2})月([0-9]{1,2})日/.exec(t);
  if (cn) t = `${cn[1]}-${cn[2]}-${cn[3]}` + t.slice(cn[0].length);
  t = t.split('/').join('-');
  const m = /^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})/.exec(t);
  if (!m) return null;
  return dayNumber(Number(m[1]), Number(m[2]), Number(m[3]));
}

export function ymd(day) {
  const d = new Date(day * 86400000);
  return { y: d.getUTCFullYear(), m: d.getUTCMonth() + 1, d: d.getUTCDate() };
}

export const fromYmd = (y, m, d) => dayNumber(y, m, d);

const pad2 = (n) => String(n).padStart(2, '0');

export function formatIsoDate(day) {
  const { y, m, d } = ymd(day);
  return `${y}-${pad2(m)}-${pad2(d)}`;
}

export const addDays = (day, n) => day + n;

export function inRange(text, start, end) {
  const day = parseCellDate(text);
  return day !== null && start <= day && day < end;
}

// ---- numbers ------------------------------------------------------------

// Math.round rounds exact halves toward positive infinity, as the reports do.
export const percentOf = (part, whole) => (whole <= 0 ? 0 : Math.round((part / whole) * 100));

// ---- source recognition -------------------------------------------------

const ATTEMPTS = [
  { time: ['首呼时间'], result: ['首呼接通情况'] },
  { time: ['二呼时间（首呼未完成回访）', '二呼时间'], result: ['二呼接通情况'] },
  { time: ['三呼时间（二呼未完成回访）', '三呼时间'], result: ['三呼接通情况'] },
  { time: ['四呼时间（三呼未完成回访）', '四呼时间'], result: ['四呼接通情况'] },
];
export const TWO_ATTEMPTS = ATTEMPTS.slice(0, 2);
export const THREE_ATTEMPTS = ATTEMPTS.slice(0, 3);
export const FOUR_ATTEMPTS = ATTEMPTS.slice(0, 4);

export const CONTACT_RESULTS = ['接通并成功回访', '接通但拒绝回访', '未接通/通话中/拒接', '空号'];
const SUCCESS_RESULT = '接通并成功回访';

export class Refusal extends Error {}

export function isRosterTable(table) {
  return hasHeader(table, '姓名') && table.headers.some((h) => /^[0-9]{1,2}月[0-9]{1,2}日$/.test(h));
}

function checkCallList(table, attempts, needsFinal, prefix) {
  const missing = [];
  if (!hasHeader(table, '回访人')) missing.push('回访人');
  if (needsFinal && !hasHeader(table, '最终成功回访时间')) missing.push('最终成功回访时间');
  attempts.forEach((attempt, i) => {
    if (!findHeader(table, attempt.time)) missing.push(`${i + 1}呼时间`);
    if (!findHeader(table, attempt.result)) missing.push(`${i + 1}呼接通情况`);
  });
  if (missing.length) throw new Refusal(prefix + missing.join('、'));
}

export const DAILY_LINES = [
  { key: 'delivery', label: '交付', attempts: THREE_ATTEMPTS, rule: 'general' },
  { key: 'afterSales', label: '售后', attempts: FOUR_ATTEMPTS, rule: 'general' },
  { key: 'lowScore', label: '随手评低分', attempts: TWO_ATTEMPTS, rule: 'lowScore' },
  { key: 'lfp', label: 'LFP电池专项回收', attempts: FOUR_ATTEMPTS, rule: 'general' },
  { key: 'faultRepair', label: '故障维修', attempts: THREE_ATTEMPTS, rule: 'general' },
];

export function checkDailyLine(line, table) {
  if (line.rule === 'lowScore') {
    checkCallList(table, line.attempts, false, '无法识别随手评低分日报数据源，缺少：');
  } else {
    checkCallList(table, line.attempts, true, `无法识别${line.label}日报数据源，缺少：`);
  }
}

// ---- roster and attendance ----------------------------------------------

const LEAVE_WORDS = new Set([
  '休', '休息', '休班', '调休', '年休', '年假', '事假', '病假', '请假', '旷工', '离职', '待定', '/', '-', '—',
]);

export function isOnShift(cell) {
  const t = removeWhiteSpace(cell ?? '');
  if (t === '') return false;
  if (LEAVE_WORDS.has(t)) return false;
  if (/[0-9]{3,}[至\-—~][0-9]{3,}/.test(t)) return true;
  return t.includes('上班') || t.includes('值班') || t.includes('在岗');
}

export function rosterNames(roster, excluded = new Set()) {
  const nameColumn = columnOf(roster, '姓名');
  const names = [];
  for (const row of roster.rows) {
    const name = trim(cellAt(row, nameColumn));
    if (name && !excluded.has(name) && !names.includes(name)) names.push(name);
  }
  return names;
}

export function lookupAttendance(roster, dateText, excluded = new Set()) {
  const day = parseCellDate(dateText);
  let dateHeader = '';
  if (day !== null) {
    const { m, d } = ymd(day);
    dateHeader = `${m}月${d}日`;
  }
  if (dateHeader === '' || !hasHeader(roster, dateHeader)) {
    return { date: dateText, dateHeader, found: false, names: [], count: 0 };
  }
  const nameColumn = columnOf(roster, '姓名');
  const dayColumn = columnOf(roster, dateHeader);
  const names = [];
  for (const row of roster.rows) {
    const name = trim(cellAt(row, nameColumn));
    if (!name || excluded.has(name) || !isOnShift(cellAt(row, dayColumn))) continue;
    if (!names.includes(name)) names.push(name);
  }
  return { date: dateText, dateHeader, found: true, names, count: names.length };
}

// ---- call counting ------------------------------------------------------

const stats = (outbound, connected) => ({ outbound, connected, connectionRate: percentOf(connected, outbound) });

function attemptColumns(table, attempts) {
  return attempts.map((a) => ({
    time: columnOf(table, findHeader(table, a.time)),
    result: columnOf(table, findHeader(table, a.result)),
  }));
}

function takesPart(table, agent) {
  const agentColumn = columnOf(table, '回访人');
  return (row) => !agent || trim(cellAt(row, agentColumn)) === agent;
}

export function countLineCalls(table, start, end, attempts, agent = '') {
  const columns = attemptColumns(table, attempts);
  const finalColumn = columnOf(table, '最终成功回访时间');
  const part = takesPart(table, agent);
  let outbound = 0;
  let connected = 0;
  for (const row of table.rows) {
    if (!part(row)) continue;
    for (const c of columns) {
      if (inRange(cellAt(row, c.time), start, end)
          && CONTACT_RESULTS.includes(removeWhiteSpace(cellAt(row, c.result)))) outbound++;
    }
    if (inRange(cellAt(row, finalColumn), start, end)) connected++;
  }
  return stats(outbound, connected);
}

export function countLowScoreCalls(table, start, end, attempts, agent = '') {
  const columns = attemptColumns(table, attempts);
  const part = takesPart(table, agent);
  let outbound = 0;
  let connected = 0;
  for (const row of table.rows) {
    if (!part(row)) continue;
    for (const c of columns) {
      if (!inRange(cellAt(row, c.time), start, end)) continue;
      const result = removeWhiteSpace(cellAt(row, c.result));
      if (!CONTACT_RESULTS.includes(result)) continue;
      outbound++;
      if (result === SUCCESS_RESULT) connected++;
    }
  }
  return stats(outbound, connected);
}

export function mtdStartFor(day) {
  const { y, m, d } = ymd(day);
  if (d >= 8) return fromYmd(y, m, 8);
  return m === 1 ? fromYmd(y - 1, 12, 8) : fromYmd(y, m - 1, 8);
}

export function buildDailyLineReport(line, table, dateText, people) {
  checkDailyLine(line, table);
  const day = parseCellDate(dateText);
  if (day === null) throw new Refusal('请选择正确的日报日期');
  const dayEnd = addDays(day, 1);
  const mtdStart = mtdStartFor(day);
  const count = line.rule === 'lowScore' ? countLowScoreCalls : countLineCalls;
  const names = [];
  for (const name of people) if (name && !names.includes(name)) names.push(name);
  return {
    label: line.label,
    date: formatIsoDate(day),
    mtdStartDate: formatIsoDate(mtdStart),
    mtdEndDate: formatIsoDate(day),
    daily: count(table, day, dayEnd, line.attempts),
    mtd: count(table, mtdStart, dayEnd, line.attempts),
    people: names.map((name) => ({ name, ...count(table, day, dayEnd, line.attempts, name) })),
  };
}

export function sumCallStats(...all) {
  let outbound = 0;
  let connected = 0;
  for (const s of all) {
    outbound += s.outbound;
    connected += s.connected;
  }
  return stats(outbound, connected);
}

export function perCapitaStats(total, heads) {
  const per = (n) => (heads === 0 ? 0 : Math.round(n / heads));
  return {
    outbound: per(total.outbound),
    connected: per(total.connected),
    connectionRate: percentOf(total.connected, total.outbound),
  };
}

// ---- the whole command --------------------------------------------------

// tables: { roster, delivery, afterSales, lowScore, lfp, faultRepair } (parsed,
// or the string '' for a file that holds no kept line). Returns what the
// command prints with --json: the figures, or { error }.
export function dailyJson(tables, dateText, excluded = new Set()) {
  try {
    const order = ['roster', ...DAILY_LINES.map((l) => l.key)];
    for (const key of order) if (tables[key] === '') throw new Refusal('CSV文件为空');
    if (!isRosterTable(tables.roster)) throw new Refusal('这里需要上传包含姓名和日期列的班表CSV');
    for (const line of DAILY_LINES) checkDailyLine(line, tables[line.key]);
    if (parseCellDate(dateText) === null) throw new Refusal('请选择正确的日报日期');
    const attendance = lookupAttendance(tables.roster, dateText, excluded);
    const people = rosterNames(tables.roster, excluded);
    const lines = DAILY_LINES.map((line) => buildDailyLineReport(line, tables[line.key], dateText, people));
    const dayTotal = sumCallStats(...lines.map((l) => l.daily));
    const mtdTotal = sumCallStats(...lines.map((l) => l.mtd));
    return {
      attendance,
      rosterNames: people,
      lines,
      dayTotal,
      mtdTotal,
      dayAverage: perCapitaStats(dayTotal, attendance.count),
      mtdAverage: perCapitaStats(mtdTotal, people.length),
    };
  } catch (e) {
    if (e instanceof Refusal) return { error: e.message };
    throw e;
  }
}
