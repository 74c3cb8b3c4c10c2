// Random but realistic inputs of the daily report: a roster and the five call
// lists, with the awkward cells that real exports carry. Every case is a pure
// function of its seed.
import { writeCsv } from './csv_writer.mjs';
import { encodeGb18030 } from './gb18030.mjs';
import { DAILY_LINES, addDays, formatIsoDate, fromYmd, mtdStartFor, ymd } from './model.mjs';

export function makeRng(seed) {
  let s = seed >>> 0;
  const next = () => {
    // mulberry32
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const rng = {
    next,
    chance: (p) => next() < p,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    shuffle: (list) => {
      const a = [...list];
      for (let i = a.length - 1; i > 0; i--) {
        const j = Math.floor(next() * (i + 1));
        [a[i], a[j]] = [a[j], a[i]];
      }
      return a;
    },
    // weighted: [[weight, value], ...]
    weighted: (pairs) => {
      let r = next() * pairs.reduce((n, [w]) => n + w, 0);
      for (const [w, v] of pairs) {
        if ((r -= w) < 0) return v;
      }
      return pairs[pairs.length - 1][1];
    },
  };
  return rng;
}

const pad2 = (n) => String(n).padStart(2, '0');
const daysInMonth = (y, m) => ymd(fromYmd(y, m + 1, 0)).d;

// ---- cell pools ---------------------------------------------------------

const TIMES = ['', ' 14:20:05', ' 09:00:00', ' 23:59:59', ' 00:00:00', ' 9:5', 'T08:30:00', ' 18:30', '（补录）', '上午', ' 下午3点'];

// A cell that names the given day, in one of the forms a reader accepts.
function dateCell(rng, day) {
  const { y, m, d } = ymd(day);
  const time = rng.chance(0.5) ? rng.pick(TIMES) : '';
  const form = rng.weighted([
    [6, 'iso'], [2, 'short'], [2, 'slash'], [2, 'cn'], [1, 'cnNoon'], [1, 'prevMonth'],
    [1, 'prevYear'], [1, 'dayZero'], [1, 'extraDigit'],
  ]);
  switch (form) {
    case 'iso': return `${y}-${pad2(m)}-${pad2(d)}${time}`;
    case 'short': return `${y}-${m}-${d}${time}`;
    case 'slash': return `${y}/${rng.chance(0.5) ? m : pad2(m)}/${d}${time}`;
    case 'cn': return `${y}年${m}月${rng.chance(0.3) ? pad2(d) : d}日${time}`;
    case 'cnNoon': return `${y}年${m}月${d}日${rng.pick(['上午', '下午', ' 10:00'])}`;
    case 'prevMonth': {
      // 2025-02-30 names 2 March 2025: the day carried over from the month before
      // (month 0 is December of the year before).
      const pm = m - 1;
      const dd = d + (pm === 0 ? 31 : daysInMonth(y, pm));
      return `${y}-${pm === 0 ? rng.pick(['0', '00']) : pad2(pm)}-${dd}${time}`;
    }
    case 'prevYear': return `${y - 1}-${m + 12}-${pad2(d)}${time}`;
    case 'dayZero': {
      // The last day of a month written as day 0 of the next month.
      if (d !== daysInMonth(y, m)) return `${y}/${m}/${d}${time}`;
      return `${y}-${m + 1}-0${time}`;
    }
    case 'extraDigit': return `${y}-${pad2(m)}-${pad2(d)}${rng.int(0, 9)}`;
    default: throw new Error(form);
  }
}

// Cells that name no date, or not the day they seem to.
function junkDateCell(rng, day) {
  const { y, m, d } = ymd(day);
  return rng.pick([
    `${pad2(m)}/${pad2(d)}/${y}`, `${y}${pad2(m)}${pad2(d)}`, `${y}.${pad2(m)}.${pad2(d)}`, `${y}年${m}月`,
    `${y}／${m}／${d}`, `２０２５-${pad2(m)}-${pad2(d)}`, '暂无', '45964', `${y}-${m}${d}0-01`, `${y} -${m}-${d}`,
    `${y}-${pad2(m)}`, '-', '/', `${y}年${m}月${d}`, `${y}-13-45`, `'${y}-${pad2(m)}-${pad2(d)}`,
    `${y}年0${m}月${d}日`, `${y}-00-00`, `${y}年${m}月${d}日`.replace('日', '号'), `${y}-${m}-`, `${y}--${m}-${d}`,
  ]);
}

const RESULTS = [
  [8, '接通并成功回访'], [4, '接通但拒绝回访'], [5, '未接通/通话中/拒接'], [3, '空号'],
  [1, '接通 并成功回访'], [1, '接通\u3000并成功回访'], [1, '接通\n并成功回访'], [1, '未接通 / 通话中 / 拒接'],
  [1, '空\t号'], [1, '未接通／通话中／拒接'], [1, '接通并成功回访\u200b'], [1, '接通并成功回访\u0085'],
  [2, '预约回访'], [1, '接通并成功回访。'], [1, '无效号码'], [4, ''], [1, '接通,并成功回访'], [1, '"空号"'],
];

const SHIFTS = [
  [6, '0900-1800'], [2, '0830-1730'], [3, '休'], [1, '休息'], [1, '调休'], [1, '年假'], [1, '病假'],
  [1, '/'], [1, '-'], [1, '—'], [1, '09:00-18:00'], [1, '9:00-18:00'], [2, '值班'], [1, '上班'],
  [1, '在岗'], [1, '病假半天'], [1, '休0900-1800'], [1, '0900 - 1800'], [1, '900~1800'],
  [1, '0800至1700'], [1, '早班'], [2, ''], [1, '0900—1800'], [1, '0900–1800'], [1, '0900～1800'],
  [1, '休 息'], [1, '上 班'], [1, '１２００-１８００'], [1, '12-18'], [1, '1200-18'], [1, '12-1800'], [1, '0900_1800'], [1, 'A1200-1800B'],
  [1, '晚班1400-2200'], [1, '待定'], [1, '离职'], [1, '休\n息'], [1, '0900-\n1800'],
];

const STAFF = ['张伟', '李娜', '王芳', '赵磊', '刘洋', '陈静', '欧阳 明', 'Anna Li', '孙悦', '周婷婷'];
const OUTSIDERS = ['外援甲', '欧阳明', '张伟\u200b', '吴昊', '张 伟'];

// ---- the roster ---------------------------------------------------------

function rosterTable(rng, reportDay, defect) {
  const dayHeader = (day) => {
    const { m, d } = ymd(day);
    return `${m}月${d}日`;
  };
  const days = [];
  for (let k = -3; k <= 3; k++) if (k === 0 || rng.chance(0.6)) days.push(addDays(reportDay, k));
  const dateHeaders = days.map(dayHeader);
  const ownHeader = dayHeader(reportDay);
  const { m, d } = ymd(reportDay);
  const layout = rng.weighted([[10, 'plain'], [1, 'missing'], [1, 'zero'], [1, 'duplicate']]);
  if (layout === 'missing' && dateHeaders.length > 1) dateHeaders.splice(dateHeaders.indexOf(ownHeader), 1);
  if (layout === 'zero') dateHeaders[dateHeaders.indexOf(ownHeader)] = `${pad2(m)}月${pad2(d)}日`;
  if (layout === 'duplicate') dateHeaders.push(ownHeader);

  let headers = ['序号', '姓名', '岗位', ...dateHeaders];
  if (rng.chance(0.2)) headers.push(`${ymd(reportDay).y}年${m}月${d}日`);
  if (rng.chance(0.1)) headers.splice(1, 0, '姓名'); // an earlier 姓名 column; the rightmost is read
  if (rng.chance(0.1)) headers.push('');
  if (defect === 'noName') headers = headers.map((h) => (h === '姓名' ? '名字' : h));
  if (defect === 'noDay') {
    headers = headers.map((h) => (/^[0-9]+月[0-9]+日$/.test(h)
      ? rng.pick([h.replace('月', '-').replace('日', ''), h.replace('日', '号'), `2025年${h}`, `${h}班`, `${h.replace('月', '/').replace('日', '')}`])
      : h));
  }
  if (rng.chance(0.3)) headers = [headers[0], ...rng.shuffle(headers.slice(1))];

  const staff = rng.shuffle(STAFF).slice(0, rng.int(0, 7));
  const people = [];
  for (const name of staff) {
    people.push(name);
    if (rng.chance(0.15)) people.push(name); // the same person on a second row
  }
  if (rng.chance(0.2)) people.splice(rng.int(0, people.length), 0, '');
  // The rightmost 姓名 column carries the name; an earlier one holds something else.
  const nameColumn = headers.lastIndexOf('姓名');
  const rows = rng.shuffle(people).map((name, i) => headers.map((h, c) => {
    if (h === '序号') return String(i + 1);
    if (h === '姓名') return c === nameColumn ? name : `工号${i}`;
    if (h === '岗位') return rng.pick(['回访专员', '组长', '']);
    if (h === '') return rng.pick(['', '备注']);
    return rng.weighted(SHIFTS);
  }));
  return { headers, rows };
}

// ---- the call lists -----------------------------------------------------

const BASE_COLUMNS = {
  delivery: ['订单编号', '交付时间', '车型', 'VIN', 'Q2用户整体服务打分'],
  afterSales: ['服务中心代码', '服务订单号', '车辆唯一识别代码', 'Q1用户整体服务打分'],
  lowScore: ['工单编号', '评价时间', '评价分数'],
  lfp: ['工单号', '电池编号', '车型'],
  faultRepair: ['工单号', '故障描述', '维修门店'],
};

const ATTEMPT_NAMES = [
  { long: '首呼时间', short: '首呼时间', ascii: '首呼时间', result: '首呼接通情况' },
  { long: '二呼时间（首呼未完成回访）', short: '二呼时间', ascii: '二呼时间(首呼未完成回访)', result: '二呼接通情况' },
  { long: '三呼时间（二呼未完成回访）', short: '三呼时间', ascii: '三呼时间(二呼未完成回访)', result: '三呼接通情况' },
  { long: '四呼时间（三呼未完成回访）', short: '四呼时间', ascii: '四呼时间(三呼未完成回访)', result: '四呼接通情况' },
];

function callListTable(rng, line, reportDay, defect) {
  const attemptCount = line.attempts.length;
  // Lists sometimes carry attempts beyond the line's set; those are not read.
  const carried = Math.min(4, attemptCount + (rng.chance(0.2) ? 1 : 0));
  let headers = [...BASE_COLUMNS[line.key], '回访人'];
  for (let k = 0; k < carried; k++) {
    const names = ATTEMPT_NAMES[k];
    const form = k === 0 ? 'long' : rng.weighted([[4, 'long'], [3, 'short'], [1, 'both'], [1, 'bothReversed'], [1, 'withAscii']]);
    if (form === 'long') headers.push(names.long);
    if (form === 'short') headers.push(names.short);
    if (form === 'both') headers.push(names.long, names.short);
    if (form === 'bothReversed') headers.push(names.short, names.long);
    if (form === 'withAscii') headers.push(names.ascii, rng.pick([names.long, names.short]));
    headers.push(names.result);
  }
  if (line.rule === 'general' || rng.chance(0.5)) headers.push('最终成功回访时间');
  if (rng.chance(0.1)) headers.push('回访人'); // a second 回访人 column; the rightmost is read
  if (rng.chance(0.1)) headers.push(rng.pick(['首呼时间', '首呼接通情况', '最终成功回访时间']));
  if (rng.chance(0.1)) headers.push('回访时间', '备注');
  if (rng.chance(0.05)) headers.push('');

  if (defect) {
    const k = rng.int(0, attemptCount - 1);
    const names = ATTEMPT_NAMES[k];
    const drop = (list) => headers.filter((h) => !list.includes(h));
    if (defect === 'noAgent') headers = drop(['回访人']);
    if (defect === 'noFinal') headers = drop(['最终成功回访时间']);
    if (defect === 'noTime') {
      headers = drop([names.long, names.short]);
      if (k > 0 && rng.chance(0.5)) headers.push(names.ascii);
    }
    if (defect === 'noResult') headers = drop([names.result]);
    if (defect === 'several') headers = drop(['回访人', names.result, ATTEMPT_NAMES[attemptCount - 1].short, ATTEMPT_NAMES[attemptCount - 1].long]);
  }
  if (rng.chance(0.4)) headers = rng.shuffle(headers);

  const mtdStart = mtdStartFor(reportDay);
  const someDay = () => rng.weighted([
    [8, reportDay], [2, addDays(reportDay, -1)], [2, addDays(reportDay, 1)], [2, mtdStart],
    [2, addDays(mtdStart, -1)], [3, addDays(mtdStart, rng.int(0, 25))], [2, addDays(reportDay, rng.int(-45, 10))],
  ]);
  const timeCell = () => rng.weighted([[12, () => dateCell(rng, someDay())], [2, () => junkDateCell(rng, someDay())], [4, () => '']])();
  const staff = [...STAFF, ...OUTSIDERS];
  const n = rng.weighted([[1, 0], [6, rng.int(1, 15)], [3, rng.int(15, 45)]]);
  const rows = [];
  for (let r = 0; r < n; r++) {
    rows.push(headers.map((h) => {
      if (h === '回访人') return rng.chance(0.08) ? '' : rng.pick(staff);
      if (h.includes('呼时间') || h.includes('回访时间') || h === '交付时间' || h === '评价时间') return timeCell();
      if (h.includes('接通情况')) return rng.weighted(RESULTS);
      if (h.includes('打分') || h === '评价分数') return rng.pick(['1', '5', '10', '', '暂无']);
      if (h === '') return rng.pick(['', 'x']);
      return rng.pick(['DO-1001', '1.23456789012E+11', 'S1', 'LVIN0000000000001', '发动机异响，已处理', '说明:"见附件"', '']);
    }));
  }
  return { headers, rows };
}

// ---- a whole case -------------------------------------------------------

function reportDayFor(rng) {
  const y = rng.pick([2024, 2025, 2026]);
  const m = rng.weighted([[1, 1], [1, 3], [1, 12], [4, rng.int(1, 12)]]);
  const d = rng.weighted([[3, rng.int(1, 7)], [2, 8], [1, 7], [1, 1], [4, rng.int(9, daysInMonth(y, m))]]);
  return fromYmd(y, m, d);
}

function dateTextFor(rng, day) {
  const { y, m, d } = ymd(day);
  return rng.weighted([
    [12, formatIsoDate(day)], [1, `${y}-${m}-${d}`], [1, `${y}/${m}/${d}`], [1, `${y}年${m}月${d}日`],
    [1, `${formatIsoDate(day)} 08:00`],
  ]);
}

export const FILE_KEYS = ['roster', ...DAILY_LINES.map((l) => l.key)];

// Returns { seed, dateText, texts: {key: csv text or GB18030 bytes}, tables: {key: table or ''} }.
export function generateCase(seed) {
  const rng = makeRng(seed);
  const reportDay = reportDayFor(rng);
  let dateText = dateTextFor(rng, reportDay);

  // About one case in eight refuses one of its inputs.
  const defect = rng.chance(0.12)
    ? rng.weighted([[3, 'line'], [1, 'roster'], [1, 'date'], [1, 'empty']])
    : null;
  const defectLine = defect === 'line' ? rng.pick(DAILY_LINES).key : null;
  const texts = {};
  const tables = {};

  const roster = rosterTable(rng, reportDay, defect === 'roster' ? rng.pick(['noName', 'noDay']) : null);
  ({ text: texts.roster, table: tables.roster } = writeCsv(rng, roster.headers, roster.rows));
  for (const line of DAILY_LINES) {
    const lineDefect = line.key === defectLine
      ? rng.pick(['noAgent', 'noFinal', 'noTime', 'noResult', 'several'])
      : null;
    const list = callListTable(rng, line, reportDay, lineDefect);
    ({ text: texts[line.key], table: tables[line.key] } = writeCsv(rng, list.headers, list.rows));
  }
  // Some files come as GB18030 (their own byte-order mark included).
  for (const key of FILE_KEYS) {
    if (rng.chance(0.15)) texts[key] = encodeGb18030(texts[key]) ?? texts[key];
  }
  if (defect === 'empty') {
    const key = rng.pick(FILE_KEYS);
    texts[key] = rng.pick(['', '\ufeff', '\r\n\n', ',,,\n"",""\r\n', '\n\r\n']);
    tables[key] = '';
  }
  if (defect === 'date') dateText = rng.pick(['2025.11.03', '11/03/2025', '20251103', '明天', '2025年11月']);
  return { seed, dateText, texts, tables };
}
