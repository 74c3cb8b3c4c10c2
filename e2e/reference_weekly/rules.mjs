// An independent model of the weekly figures, written from the product rules
// alone, used to cross-check what `corvana-report weekly --json` prints.
// A table here is { headers: [text], rows: [[text]] } holding the cell texts
// exactly as the reader delivers them (trimmed); a lookup of a header returns
// the cell of the rightmost column of that name, or empty text.

// White space of every trim and collapse.
const WHITE = new Set([
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680,
  0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a,
  0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff,
]);
export const isWhite = (ch) => WHITE.has(ch.codePointAt(0));

export function trim(text) {
  const chars = Array.from(text ?? '');
  let a = 0;
  let b = chars.length;
  while (a < b && isWhite(chars[a])) a++;
  while (b > a && isWhite(chars[b - 1])) b--;
  return chars.slice(a, b).join('');
}

export function collapse(text) {
  let out = '';
  let inRun = false;
  for (const ch of text ?? '') {
    if (isWhite(ch)) {
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out += ch;
      inRun = false;
    }
  }
  return out;
}

// ---- tables ----------------------------------------------------------------

export function lookup(table) {
  const index = new Map();
  table.headers.forEach((h, i) => index.set(h, i));
  return (row, name) => {
    const i = index.get(name);
    return i === undefined ? '' : (row[i] ?? '');
  };
}

// ---- dates and numbers -----------------------------------------------------

// A date is held as a whole day number (days since 1970-01-01); years are
// always four digits, so Date.UTC's mapping of years 0..99 never applies.
const DAY = 86400000;
export function makeDay(y, m, d) {
  // Month and day overflow like a calendar: normalise the month first, then add days.
  const months = y * 12 + (m - 1);
  const yy = Math.floor(months / 12);
  const mm = months - yy * 12;
  const first = Math.round(Date.UTC(yy, mm, 1) / DAY);
  return first + (d - 1);
}

export function parseCellDate(cell) {
  if (cell === undefined || cell === null) return null;
  let t = trim(cell);
  if (t === '') return null;
  const cn = /^(\d{4})年(\d{1,2})月(\d{1,2})日/.exec(t);
  if (cn) t = `${cn[1]}-${cn[2]}-${cn[3]}` + t.slice(cn[0].length);
  t = t.split('/').join('-');
  const m = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(t);
  if (!m) return null;
  return makeDay(Number(m[1]), Number(m[2]), Number(m[3]));
}

const parts = (day) => {
  const d = new Date(day * DAY);
  return { y: d.getUTCFullYear(), m: d.getUTCMonth() + 1, d: d.getUTCDate() };
};
const pad2 = (n) => String(n).padStart(2, '0');

export function formatIsoDate(day) {
  const p = parts(day);
  return `${p.y}-${pad2(p.m)}-${pad2(p.d)}`;
}
export const addDays = (day, n) => day + n;
export function inRange(cell, start, end) {
  const d = parseCellDate(cell);
  return d !== null && start <= d && d < end;
}

export function percentOf(part, whole) {
  if (!(whole > 0)) return 0;
  const x = (part / whole) * 100;
  const f = Math.floor(x);
  const r = x - f >= 0.5 ? f + 1 : f;
  return r + 0; // never a negative zero
}

const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
export function toCount(cell) {
  let t = (cell ?? '').split(',').join('');
  if (t.endsWith('%')) t = t.slice(0, -1);
  t = trim(t);
  if (t === '') return 0;
  if (!NUMBER.test(t)) return 0;
  const v = Number(t);
  return Number.isFinite(v) ? v : 0;
}

const SCIENTIFIC = /^[+-]?\d+(\.\d+)?[eE][+-]?\d+$/;
export function plainOrderNumber(cell) {
  const t = trim(cell ?? '');
  if (!SCIENTIFIC.test(t)) return t;
  const v = Number(t);
  if (!Number.isInteger(v) || Math.abs(v) > 9007199254740991) return t;
  return v === 0 ? '0' : String(v); // below 2^53 String() writes plain digits
}

export function shortRangeLabel(a, b) {
  const p = parts(a);
  const q = parts(b);
  return `${p.m}/${p.d}-${q.m}/${q.d}`;
}
export function fullRangeLabel(a, b) {
  const p = parts(a);
  const q = parts(b);
  return `${p.y}-${p.m}/${p.d}-${q.y}-${q.m}/${q.d}`;
}

// ---- recognition -----------------------------------------------------------

export const STATS_HEADERS = ['日期', '外呼量', '外呼接通量'];
export const TICKET = '客服工单号(新建）';
export const DELIVERY_DETAIL_HEADERS = [
  '订单编号', '交付时间', '车型', 'VIN', '交付门店编码', '实际回访时间', '首呼时间',
  '最终成功回访时间', 'Q2用户整体服务打分', 'Q12备注/其他建议意见', '问题标签', '用户问题分类',
  TICKET, '门店名称映射', '大区总映射', 'FMC映射',
];
export const AFTER_SALES_DETAIL_HEADERS = [
  '服务中心代码', '服务订单号', '车辆唯一识别代码', 'Q1用户整体服务打分',
  'Q9备注/用户其他的意见和建议', '问题标签', TICKET, '门店简称映射', '大区总映射', 'FMC映射',
  '实际回访日期',
];

export class Refusal extends Error {}

const missing = (table, list) => list.filter((h) => !table.headers.includes(h));

export function recognizeWeeklyTable(table) {
  const s = missing(table, STATS_HEADERS);
  if (s.length === 0) return 'stats';
  const d = missing(table, DELIVERY_DETAIL_HEADERS);
  if (d.length === 0) return 'details';
  throw new Refusal(`无法识别文件。统计表缺少：${s.join('、')}；回访清单缺少：${d.join('、')}`);
}

export function checkAfterSalesCallList(table) {
  const m = missing(table, AFTER_SALES_DETAIL_HEADERS);
  if (m.length) throw new Refusal(`无法识别售后回访清单，缺少：${m.join('、')}`);
  return 'details';
}

// ---- classification --------------------------------------------------------

export const FEEDBACK_CATEGORIES = ['质量问题', '意见/建议', '销售服务', '售后服务', '交付服务', '活动咨询', '功能使用'];
const FUNCTION_USE_KEYWORDS = ['功能使用', '使用咨询', '操作', '设置', '推送时间', '如何使用', '怎么使用', '蓝牙连接', '流量订阅', '产品咨询'];
const FAULT_KEYWORDS = ['故障', '异常', '异响', '失灵', '黑屏', '花屏', '漏水', '破损', '不制冷', '不制热', '续航', '电耗', '维修质量'];
const any = (text, words) => words.some((w) => text.includes(w));
const functionUse = (text) => any(text, FUNCTION_USE_KEYWORDS) && !any(text, FAULT_KEYWORDS);

export function classify(tag, remark) {
  tag = trim(tag);
  remark = trim(remark);
  const starts = (...ps) => ps.some((p) => tag.startsWith(p));
  if (starts('活动相关')) return '活动咨询';
  if (starts('交付相关')) return '交付服务';
  if (starts('销售相关')) return '销售服务';
  if (starts('其他建议', '智舱建议')) return '意见/建议';
  if (starts('售后', '权益相关')) return '售后服务';
  if (starts('车辆功能/故障')) {
    let rest = tag.slice('车辆功能/故障'.length);
    if (rest.startsWith('-')) rest = rest.slice(1);
    return functionUse(rest) ? '功能使用' : '质量问题';
  }
  if (starts('社区相关', '智选商城')) return any(tag, ['活动', '原石', '兑换']) ? '活动咨询' : '功能使用';
  if (any(remark, ['活动', '生日', '原石', '兑换'])) return '活动咨询';
  if (any(remark, ['交付', '提车'])) return '交付服务';
  if (any(remark, ['销售', '购车', '补贴', '车价', '优惠', '购车权益', '承诺'])) return '销售服务';
  if (remark.includes('建议') || /希望[^\n\r\u2028\u2029]*(新增|增设|开设|优化|改善)/.test(remark)) return '意见/建议';
  if (any(remark, ['保养', '维修', '售后', '服务中心', '工时费', '保险', '质保', '取送车', '代步车'])) return '售后服务';
  if (functionUse(remark)) return '功能使用';
  if (any(remark, FAULT_KEYWORDS)) return '质量问题';
  return '售后服务';
}

// ---- weekly figures --------------------------------------------------------

const SCORES = ['1', '2', '3', '4', '5'];
const newScores = () => ({ 1: 0, 2: 0, 3: 0, 4: 0, 5: 0 });
function countScores(rows, scoreOf) {
  const c = newScores();
  for (const r of rows) {
    const s = scoreOf(r);
    if (SCORES.includes(s)) c[s] += 1;
  }
  return c;
}
const nonEmpty = (t) => trim(t) !== '';
const stableSortByDate = (rows, dateOf) => rows
  .map((row, i) => ({ row, i, t: parseCellDate(dateOf(row)) ?? -Infinity }))
  .sort((a, b) => (a.t - b.t) || (a.i - b.i))
  .map((x) => x.row);

function readWindow(startText, endText) {
  const start = parseCellDate(startText);
  const end = parseCellDate(endText);
  if (start === null || end === null || end < start) throw new Refusal('请选择正确的开始和结束日期');
  return { start, end, after: addDays(end, 1) };
}

function categoryCounts(texts) {
  const counts = new Map(FEEDBACK_CATEGORIES.map((c) => [c, 0]));
  for (const t of texts) counts.set(t, (counts.get(t) ?? 0) + 1);
  return [...counts].map(([category, count]) => ({ category, count }));
}

export function proposeWeeklyRange(stats, details, visitColumn) {
  const s = lookup(stats);
  const d = lookup(details);
  let a = null;
  for (const r of stats.rows) {
    if (toCount(s(r, '外呼量')) > 0 || toCount(s(r, '外呼接通量')) > 0) {
      const day = parseCellDate(s(r, '日期'));
      if (day !== null && (a === null || day > a)) a = day;
    }
  }
  let b = null;
  for (const r of details.rows) {
    const day = parseCellDate(d(r, visitColumn));
    if (day !== null && (b === null || day > b)) b = day;
  }
  if (a === null || b === null) return null;
  const end = Math.min(a, b);
  return { startDate: formatIsoDate(addDays(end, -6)), endDate: formatIsoDate(end) };
}

function sumStats(stats, rows) {
  const s = lookup(stats);
  let outbound = 0;
  let connected = 0;
  for (const r of rows) {
    outbound += toCount(s(r, '外呼量'));
    connected += toCount(s(r, '外呼接通量'));
  }
  return { outbound, connected };
}

function detailRow(get, row, cols, category) {
  return {
    center: get(row, cols.center),
    storeCode: get(row, cols.storeCode),
    region: get(row, '大区总映射'),
    district: get(row, 'FMC映射'),
    orderNo: plainOrderNumber(get(row, cols.orderNo)),
    vin: get(row, cols.vin),
    score: get(row, cols.score),
    feedback: get(row, cols.feedback),
    category,
    ticketNo: get(row, TICKET),
    visitDate: get(row, cols.visitDate),
    tag: get(row, '问题标签'),
  };
}

const DELIVERY_COLUMNS = {
  center: '门店名称映射', storeCode: '交付门店编码', orderNo: '订单编号', vin: 'VIN',
  score: 'Q2用户整体服务打分', feedback: 'Q12备注/其他建议意见', visitDate: '实际回访时间',
};
const AFTER_SALES_COLUMNS = {
  center: '门店简称映射', storeCode: '服务中心代码', orderNo: '服务订单号', vin: '车辆唯一识别代码',
  score: 'Q1用户整体服务打分', feedback: 'Q9备注/用户其他的意见和建议', visitDate: '实际回访日期',
};

export function computeDeliveryWeekly(stats, details, startText, endText, modelText) {
  const { start, end, after } = readWindow(startText, endText);
  const m = trim(modelText);
  if (m === '') throw new Refusal('请输入车型名称，例如 RQ6');
  const s = lookup(stats);
  const d = lookup(details);
  const { outbound, connected } = sumStats(stats, stats.rows.filter((r) => inRange(s(r, '日期'), start, after)));
  const week = details.rows.filter((r) => inRange(d(r, '实际回访时间'), start, after));
  const score = (r) => d(r, 'Q2用户整体服务打分');
  const scoreCounts = countScores(week, score);
  const ticket = (r) => nonEmpty(d(r, TICKET));
  const complaints = stableSortByDate(week.filter((r) => ticket(r) && ['1', '2', '3'].includes(score(r))), (r) => d(r, '实际回访时间'));
  const feedback = stableSortByDate(week.filter((r) => ticket(r) && ['4', '5', '-'].includes(score(r)) && nonEmpty(d(r, '用户问题分类'))), (r) => d(r, '实际回访时间'));
  const toRow = (r) => detailRow(d, r, DELIVERY_COLUMNS, d(r, '用户问题分类'));

  const due = details.rows.filter((r) => collapse(d(r, '车型')).includes(m)
    && inRange(d(r, '交付时间'), addDays(start, -7), addDays(after, -7)));
  const called = due.filter((r) => nonEmpty(d(r, '首呼时间'))).length;
  const successful = due.filter((r) => nonEmpty(d(r, '最终成功回访时间'))).length;
  const modelScoreCounts = countScores(due, score);
  const n = SCORES.reduce((a, k) => a + modelScoreCounts[k], 0);
  const weighted = SCORES.reduce((a, k) => a + Number(k) * modelScoreCounts[k], 0);
  const positiveCount = scoreCounts[4] + scoreCounts[5];
  const lowCount = scoreCounts[1] + scoreCounts[2] + scoreCounts[3];
  const rangeLabel = shortRangeLabel(start, end);
  return {
    kind: 'delivery',
    title: `${rangeLabel}回访简报`,
    rangeLabel,
    startDate: startText,
    endDate: endText,
    model: m,
    outbound,
    connected,
    connectionRate: percentOf(connected, outbound),
    scoreCounts,
    positiveCount,
    lowCount,
    positiveRate: percentOf(positiveCount, connected),
    lowRate: percentOf(lowCount, connected),
    feedbackCount: feedback.length,
    feedbackRate: percentOf(feedback.length, connected),
    complaintCount: complaints.length,
    complaintRate: percentOf(complaints.length, connected),
    complaints: complaints.map(toRow),
    feedbackRows: feedback.map(toRow),
    feedbackCategories: categoryCounts(feedback.map((r) => d(r, '用户问题分类'))),
    dueCustomers: due.length,
    calledCustomers: called,
    callRate: percentOf(called, due.length),
    successfulCustomers: successful,
    successRate: percentOf(successful, due.length),
    averageScore: n === 0 ? null : weighted / n,
    satisfactionRate: percentOf(modelScoreCounts[4] + modelScoreCounts[5], n),
    modelScoreCounts,
  };
}

function afterSalesFigures(stats, details, statRows, callRows) {
  const d = lookup(details);
  const { outbound, connected } = sumStats(stats, statRows);
  const score = (r) => d(r, 'Q1用户整体服务打分');
  const scoreCounts = countScores(callRows, score);
  const ticket = (r) => nonEmpty(d(r, TICKET));
  const complaintRows = callRows.filter((r) => ticket(r) && ['1', '2', '3'].includes(score(r)));
  const feedbackRows = callRows.filter((r) => ticket(r) && ['4', '5', '-'].includes(score(r))
    && (nonEmpty(d(r, '问题标签')) || nonEmpty(d(r, 'Q9备注/用户其他的意见和建议'))));
  const positiveCount = scoreCounts[4] + scoreCounts[5];
  const lowCount = scoreCounts[1] + scoreCounts[2] + scoreCounts[3];
  return {
    outbound,
    connected,
    connectionRate: percentOf(connected, outbound),
    scoreCounts,
    positiveCount,
    lowCount,
    positiveRate: percentOf(positiveCount, connected),
    lowRate: percentOf(lowCount, connected),
    complaintRows,
    feedbackRows,
    complaintRate: percentOf(complaintRows.length, connected),
    feedbackRate: percentOf(feedbackRows.length, connected),
  };
}

export function computeAfterSalesWeekly(stats, details, startText, endText) {
  const { start, end, after } = readWindow(startText, endText);
  const s = lookup(stats);
  const d = lookup(details);
  const visit = (r) => d(r, '实际回访日期');
  const weekStats = stats.rows.filter((r) => inRange(s(r, '日期'), start, after));
  const weekCalls = stableSortByDate(details.rows.filter((r) => inRange(visit(r), start, after)), visit);
  const w = afterSalesFigures(stats, details, weekStats, weekCalls);
  const classOf = (r) => classify(d(r, '问题标签'), d(r, 'Q9备注/用户其他的意见和建议'));
  const issues = [...w.complaintRows, ...w.feedbackRows];
  const before = (cell) => {
    const day = parseCellDate(cell);
    return day !== null && day < after;
  };
  const c = afterSalesFigures(stats, details,
    stats.rows.filter((r) => before(s(r, '日期'))), details.rows.filter((r) => before(visit(r))));
  const toRow = (r) => detailRow(d, r, AFTER_SALES_COLUMNS, classOf(r));
  const rangeLabel = fullRangeLabel(start, end);
  return {
    kind: 'afterSales',
    title: `${rangeLabel}回访简报`,
    rangeLabel,
    startDate: startText,
    endDate: endText,
    model: '',
    outbound: w.outbound,
    connected: w.connected,
    connectionRate: w.connectionRate,
    scoreCounts: w.scoreCounts,
    positiveCount: w.positiveCount,
    lowCount: w.lowCount,
    positiveRate: w.positiveRate,
    lowRate: w.lowRate,
    feedbackCount: w.feedbackRows.length,
    feedbackRate: w.feedbackRate,
    complaintCount: w.complaintRows.length,
    complaintRate: w.complaintRate,
    complaints: w.complaintRows.map(toRow),
    feedbackRows: w.feedbackRows.map(toRow),
    feedbackCategories: categoryCounts(issues.map(classOf)),
    dueCustomers: 0,
    calledCustomers: 0,
    callRate: 0,
    successfulCustomers: 0,
    successRate: 0,
    averageScore: null,
    satisfactionRate: 0,
    modelScoreCounts: newScores(),
    issueCount: issues.length,
    cumulative: {
      outbound: c.outbound,
      connected: c.connected,
      connectionRate: c.connectionRate,
      scoreCounts: c.scoreCounts,
      feedbackCount: c.feedbackRows.length,
      feedbackRate: c.feedbackRate,
      complaintCount: c.complaintRows.length,
      complaintRate: c.complaintRate,
      positiveRate: c.positiveRate,
      lowRate: c.lowRate,
    },
  };
}

// What the weekly command prints for these inputs: the report, or { error }.
// `start`/`end` undefined means the option was left out; `model` undefined
// means the default model name.
export function expectedWeekly({ kind, stats, details, start, end, model }) {
  try {
    if (recognizeWeeklyTable(stats) !== 'stats') throw new Refusal('这里需要上传数据统计CSV');
    if (kind === 'delivery') {
      if (recognizeWeeklyTable(details) !== 'details') throw new Refusal('这里需要上传回访清单CSV');
    } else {
      checkAfterSalesCallList(details);
    }
    // A date left out on the command line is taken from the proposed week.
    if (start === undefined || end === undefined) {
      const p = proposeWeeklyRange(stats, details, kind === 'delivery' ? '实际回访时间' : '实际回访日期');
      start ??= p ? p.startDate : '';
      end ??= p ? p.endDate : '';
    }
    return kind === 'delivery'
      ? computeDeliveryWeekly(stats, details, start, end, model ?? 'RQ6')
      : computeAfterSalesWeekly(stats, details, start, end);
  } catch (e) {
    if (e instanceof Refusal) return { error: e.message };
    throw e;
  }
}
