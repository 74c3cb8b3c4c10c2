// Random but realistic weekly inputs: a statistics table and a call list of
// either kind, with cells drawn from pools of awkward values, written as CSV
// text whose parse is known exactly (the table model holds the trimmed texts).
import {
  AFTER_SALES_DETAIL_HEADERS, DELIVERY_DETAIL_HEADERS, STATS_HEADERS, TICKET, isWhite, makeDay, trim,
} from './rules.mjs';

export function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const r = {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    chance: (p) => next() < p,
    pick: (list) => list[Math.floor(next() * list.length)],
    // pick from [[weight, value], ...]
    weighted: (pairs) => {
      const total = pairs.reduce((a, [w]) => a + w, 0);
      let x = next() * total;
      for (const [w, v] of pairs) {
        if ((x -= w) < 0) return v;
      }
      return pairs[pairs.length - 1][1];
    },
    shuffle: (list) => {
      const out = [...list];
      for (let i = out.length - 1; i > 0; i--) {
        const j = Math.floor(next() * (i + 1));
        [out[i], out[j]] = [out[j], out[i]];
      }
      return out;
    },
  };
  return r;
}

const DAY = 86400000;
const ymd = (day) => {
  const d = new Date(day * DAY);
  return [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()];
};
const pad2 = (n) => String(n).padStart(2, '0');
export const iso = (day) => {
  const [y, m, d] = ymd(day);
  return `${y}-${pad2(m)}-${pad2(d)}`;
};

// A readable spelling of the day, with or without a time behind it.
function spellDate(r, day) {
  const [y, m, d] = ymd(day);
  const time = r.weighted([[5, ''], [3, ` ${pad2(r.int(0, 23))}:${pad2(r.int(0, 59))}:${pad2(r.int(0, 59))}`],
    [1, ` ${r.int(0, 23)}:${pad2(r.int(0, 59))}`], [1, 'T08:30:00'], [1, ' 23:59:59'], [1, ' 00:00:00']]);
  const form = r.weighted([
    [6, `${y}-${pad2(m)}-${pad2(d)}`], [2, `${y}-${m}-${d}`], [2, `${y}/${m}/${d}`], [1, `${y}/${pad2(m)}/${pad2(d)}`],
    [1, `${y}年${m}月${d}日`], [1, `${y}年${pad2(m)}月${pad2(d)}日${r.pick(['上午', '下午', ' 10:00', ''])}`],
    [1, `${y}-${m}/${d}`],
  ]);
  return form + time;
}

// Dates that overflow the calendar or do not read at all, in the month of the
// base day so that some of them land inside the window.
function oddDate(r, base) {
  const [y, m] = ymd(base);
  return r.pick([
    `${y}-02-30`, `${y}-13-01`, `${y}-${pad2(m)}-345`, `${y}-00-15`, `${y}-${pad2(m)}-00`, `${y}-${m}-32`,
    `${pad2(m)}/03/${y}`, `${y}${pad2(m)}03`, `${y}.${pad2(m)}.03`, `${y}年${m}月`, '45964', '',
    '－', '-', '暂无', `${y}／${m}／3`, '２０２５-11-03', `${y}-${m}`, `${y}-${m}-1`, `${y}年${m}月3日下午3点`,
    `${y}年${m}月3`, `${y}年${m}月3号`, `${y}-011-03`, `${y}年011月3日`, `${y}年${m}/3日`,
    `${y}-${m}-3-4`, `${y}-1-1-`, `${y}-99-99`,
  ]);
}

function dateCell(r, base, spread, oddRate = 0.12) {
  if (r.chance(oddRate)) return oddDate(r, base);
  return spellDate(r, base + r.int(-spread, spread));
}

const COUNTS = ['120', '98', '0', '1,234', '85%', '12.5', '-3', '12%%', '暂无', '', '1，234', '7', '1e3', '.5',
  '5.', '+4', 'nan', 'inf', 'Infinity', '1 234', '%', ',,', '3,0%', '2.5e1', '1e400', '0.1', '0.2', '1e', '--5', '40', '300',
  '12 %', '12\u3000%', '% 12', '1, 234', '-0', '1e-5', '+.5e1', '.', '-', '1.5.2'];
const countCell = (r) => r.weighted([[6, String(r.int(0, 400))], [4, r.pick(COUNTS)]]);

const SCORE_POOL = [[10, '5'], [6, '4'], [3, '3'], [3, '2'], [3, '1'], [3, '-'], [1, '0'], [1, '4.5'],
  [1, '05'], [3, ''], [1, '５'], [1, '5分'], [1, '－']];
const TICKET_POOL = [[6, ''], [5, 'GD2025110301'], [2, 'T-88'], [1, '无'], [1, '\u200b'], [1, '\u0085'], [1, '\u180e'], [1, '-'], [1, 'GD 1,2']];
const CATEGORY_POOL = [[4, ''], [2, '质量问题'], [2, '意见/建议'], [1, '销售服务'], [1, '售后服务'], [1, '交付服务'],
  [1, '活动咨询'], [1, '功能使用'], [1, '其他'], [1, '车机问题'], [1, '意见／建议'], [1, '质量 问题']];
const TAG_POOL = ['', '', '', '活动相关-原石', '交付相关', '交付相关-延期', '销售相关-价格', '其他建议', '智舱建议-语音',
  '售后-保养', '售后', '权益相关', '车辆功能/故障-蓝牙连接', '车辆功能/故障-蓝牙连接异常', '车辆功能/故障',
  '车辆功能/故障--设置', '车辆功能/故障-续航', '车辆功能/故障-推送时间', '车辆功能/故障操作', '社区相关-兑换', '社区相关-发帖',
  '智选商城-原石', '智选商城', '智选商城活动', '用户售后-维修', '其它', '车辆功能', '建议', '活动'];
const REMARK_PARTS = ['希望增加活动', '希望尽快优化车机', '希望\n优化一下', '希望能够改善', '希望\u2028新增', '希望\r\n开设门店',
  '建议增加充电桩', '车机黑屏', '蓝牙连接', '蓝牙连接失灵', '维修质量差', '提车很顺利', '购车优惠没兑现', '生日礼物',
  '保养很好', '服务中心态度好', '操作不便', '推送时间太早', '无', '满意', '续航不行', '原石兑换', '销售承诺没做到',
  '他说"很好",谢谢', '代步车', '流量订阅怎么弄', '异响', '设置找不到', '补贴', '交付晚了', '工时费贵', '漏水',
  '非常满意，没有意见', 'a,b', '"', '产品咨询'];

function remarkCell(r) {
  if (r.chance(0.3)) return '';
  const n = r.int(1, 3);
  const sep = () => r.pick(['', '，', '\n', ' ', '\r\n', '；']);
  let out = r.pick(REMARK_PARTS);
  for (let i = 1; i < n; i++) out += sep() + r.pick(REMARK_PARTS);
  return out;
}

const MODEL_POOL = [[4, 'RQ6'], [2, 'RQ6 X'], [1, 'RQ6  X'], [1, 'RQ6\u3000X'], [1, '新RQ6'], [1, 'rq6'], [2, 'RQ7'],
  [1, 'RQ 6'], [1, ''], [1, 'RQ6\tPro'], [1, 'RQ6\u00a0 Max'], [1, 'RQ6\u200bX']];
const ORDER_POOL = ['1.23456789012E+11', '6.2E+15', '1.2345E2', '1E16', '-1.5e3', '-0e0', '123', 'SO2025001',
  '9.007199254740991E15', '9.007199254740992E15', '1e+05', '1.5E', '', '1.2.3E4', '１E5', '4.5E-1', '5E0',
  '2.0E3', '+3E2', '1E-0', '12345678901234', '1.23456789012345678E+17'];

const CENTERS = ['北城中心', '南城中心', '上海,浦东店', '东站店', '"西站"店', '广州 天河', ''];
const REGIONS = ['华东', '华南', '华北', '西南', ''];
const orderCell = (r) => (r.chance(0.6) ? r.pick(ORDER_POOL) : String(r.int(1000, 999999)));
const filled = (r, rate, make) => (r.chance(rate) ? make() : '');

// ---- tables ------------------------------------------------------------------

// Build the header list: the required ones (maybe minus some), extras,
// duplicates and variants, shuffled. `value(row, header)` fills the cells.
function headerList(r, required, { dropRate = 0, variants = {} } = {}) {
  let headers = required.filter(() => !r.chance(dropRate));
  const extras = ['序号', '回访人', '备注', '外呼接通率', '城市', ''];
  for (const e of extras) if (r.chance(0.15)) headers.push(e);
  for (const [name, alt] of Object.entries(variants)) {
    if (r.chance(0.1)) headers.push(alt); // the look-alike next to the real one
    else if (headers.includes(name) && r.chance(0.02)) headers[headers.indexOf(name)] = alt; // instead of it
  }
  // a duplicate of a real column, with its own cells; the rightmost one counts
  if (r.chance(0.3) && headers.length) headers.push(r.pick(headers));
  if (r.chance(0.7)) headers = r.shuffle(headers);
  return headers;
}

function statsTable(r, base, opts = {}) {
  const headers = headerList(r, STATS_HEADERS, { dropRate: opts.dropRate ?? 0 });
  const rows = [];
  const n = r.int(0, 18);
  for (let i = 0; i < n; i++) {
    rows.push(headers.map((h) => {
      if (h === '日期') return dateCell(r, base, 12);
      if (h === '外呼量' || h === '外呼接通量') return countCell(r);
      return r.pick(['', '50%', 'x', '备注,1']);
    }));
  }
  return { headers, rows };
}

function deliveryTable(r, base, opts = {}) {
  const headers = headerList(r, DELIVERY_DETAIL_HEADERS, {
    dropRate: opts.dropRate ?? 0, variants: { [TICKET]: '客服工单号(新建)', 车型: '车型（旧）' },
  });
  if (opts.withStatsHeaders) headers.push(...STATS_HEADERS);
  const rows = [];
  const n = r.int(0, 30);
  for (let i = 0; i < n; i++) {
    rows.push(headers.map((h) => {
      switch (h) {
        case '订单编号': return orderCell(r);
        case '交付时间': return dateCell(r, base - 7, 10);
        case '车型': return r.weighted(MODEL_POOL);
        case 'VIN': return filled(r, 0.9, () => `LVIN${r.int(10000, 99999)}`);
        case '交付门店编码': return filled(r, 0.9, () => `S${pad2(r.int(1, 40))}`);
        case '实际回访时间': return dateCell(r, base, 9);
        case '首呼时间': return r.weighted([[5, ''], [6, spellDate(r, base + r.int(-9, 3))], [1, '未呼'], [1, '\u3000']]);
        case '最终成功回访时间': return r.weighted([[5, ''], [5, spellDate(r, base + r.int(-9, 3))], [1, '-']]);
        case 'Q2用户整体服务打分': return r.weighted(SCORE_POOL);
        case 'Q12备注/其他建议意见': return remarkCell(r);
        case '问题标签': return r.pick(TAG_POOL);
        case '用户问题分类': return r.weighted(CATEGORY_POOL);
        case TICKET: return r.weighted(TICKET_POOL);
        case '门店名称映射': return r.pick(CENTERS);
        case '大区总映射': return r.pick(REGIONS);
        case 'FMC映射': return filled(r, 0.8, () => `FMC-${r.int(1, 5)}`);
        default: return r.pick(['', '张三', 'x', '1']);
      }
    }));
  }
  return { headers, rows };
}

function afterSalesTable(r, base, opts = {}) {
  const headers = headerList(r, AFTER_SALES_DETAIL_HEADERS, {
    dropRate: opts.dropRate ?? 0, variants: { [TICKET]: '客服工单号(新建)', 问题标签: '问题标签（二级）' },
  });
  const rows = [];
  const n = r.int(0, 30);
  for (let i = 0; i < n; i++) {
    rows.push(headers.map((h) => {
      switch (h) {
        case '服务中心代码': return filled(r, 0.9, () => `SC${r.int(1, 20)}`);
        case '服务订单号': return orderCell(r);
        case '车辆唯一识别代码': return filled(r, 0.9, () => `LVIN${r.int(10000, 99999)}`);
        case 'Q1用户整体服务打分': return r.weighted(SCORE_POOL);
        case 'Q9备注/用户其他的意见和建议': return remarkCell(r);
        case '问题标签': return r.pick(TAG_POOL);
        case TICKET: return r.weighted(TICKET_POOL);
        case '门店简称映射': return r.pick(CENTERS);
        case '大区总映射': return r.pick(REGIONS);
        case 'FMC映射': return filled(r, 0.8, () => `FMC-${r.int(1, 5)}`);
        case '实际回访日期': return dateCell(r, base, r.pick([6, 20]));
        default: return r.pick(['', '李四', 'y']);
      }
    }));
  }
  return { headers, rows };
}

// ---- CSV text ------------------------------------------------------------------

// Every white-space character except CR and LF, which would end the line
// outside quotes (they appear inside quoted fields instead).
const PAD = [' ', ' ', '\t', '\u3000', '\u3000', '\u00a0', '\u000b', '\u000c', '\u1680', '\u2000', '\u2003',
  '\u200a', '\u2028', '\u2029', '\u202f', '\u205f', '\ufeff'];
const needsQuotes = (t) => /[",\r\n]/.test(t);
const quote = (t) => `"${t.split('"').join('""')}"`;

// Write one intended cell text as a raw CSV field: white space around it,
// quoted whole, in part, or not at all.
function writeField(r, text) {
  let before = '';
  let after = '';
  if (r.chance(0.2)) before = Array.from({ length: r.int(1, 2) }, () => r.pick(PAD)).join('');
  if (r.chance(0.2)) after = Array.from({ length: r.int(1, 2) }, () => r.pick(PAD)).join('');
  if (text === '') {
    return r.weighted([[8, before + after], [1, '""'], [1, `"${before}"`]]);
  }
  const mustQuote = needsQuotes(text);
  const style = r.weighted([[mustQuote ? 0 : 6, 'plain'], [3, 'whole'], [mustQuote ? 2 : 1, 'part'], [1, 'lines']]);
  if (style === 'plain') return before + text + after;
  if (style === 'whole') return before + quote(text) + after;
  if (style === 'lines') return quote(r.pick(['\n', '\r\n', ' \n ']) + before + text + after + r.pick(['\n', '', '\r']));
  // Quote a middle piece only; the unquoted pieces around it hold no special
  // character, so the parse still yields the whole text.
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  const special = (c) => needsQuotes(c);
  // smallest quoted span that covers every special character, widened a little
  const firstSpecial = chars.findIndex(special);
  if (firstSpecial >= 0) {
    let lastSpecial = chars.length - 1;
    while (!special(chars[lastSpecial])) lastSpecial--;
    lo = r.int(0, firstSpecial);
    hi = r.int(lastSpecial + 1, chars.length);
  } else {
    lo = r.int(0, chars.length - 1);
    hi = r.int(lo + 1, chars.length);
  }
  return before + chars.slice(0, lo).join('') + quote(chars.slice(lo, hi).join('')) + chars.slice(hi).join('') + after;
}

const rawEmpty = (field) => field === '' || field === '""';

// Serialise a table. Returns the text and the table as the reader will see it
// (rows whose fields are all empty are dropped by the reader, and so here;
// rows written short read their missing cells as empty).
export function writeCsv(r, table) {
  const eol = () => r.weighted([[6, '\r\n'], [3, '\n'], [1, '\r']]);
  const lines = [{ fields: table.headers.map((h) => writeField(r, h)), eol: eol() }];
  const rows = [];
  for (const row of table.rows) {
    if (r.chance(0.08)) lines.push({ fields: [r.pick(['', ',,', '"",""', ','])], eol: eol() }); // blank lines vanish
    const kept = [...row];
    let fields = row.map((c) => writeField(r, c));
    if (r.chance(0.08) && fields.length > 1) {
      const k = r.int(1, fields.length - 1); // a short line
      fields = fields.slice(0, k);
      for (let i = k; i < kept.length; i++) kept[i] = '';
    } else if (r.chance(0.08)) {
      fields.push(writeField(r, r.pick(['extra', '9', ''])), 'tail'); // a long line
    }
    if (fields.every(rawEmpty)) {
      if (r.chance(0.5)) fields[0] = r.pick([' ', '\u3000', '\t']); // survives as an empty row
      else { lines.push({ fields, eol: eol() }); continue; }
    }
    lines.push({ fields, eol: eol(), row: kept });
    rows.push(kept);
  }
  const last = lines[lines.length - 1];
  if (r.chance(0.3)) {
    last.eol = ''; // no final line end
  } else if (r.chance(0.15) && last.row && last.fields.length === table.headers.length) {
    // A quote left open at the end: the rest of the file, line end included,
    // is the last cell, which trimming brings back to its text.
    const cell = last.row[last.row.length - 1];
    if (!cell.includes('"')) last.fields[last.fields.length - 1] = `"${cell}`;
  }
  const text = (r.chance(0.3) ? '\ufeff' : '') + lines.map((l) => l.fields.join(',') + l.eol).join('');
  return { text, table: { headers: table.headers, rows } };
}

// A self-check: every intended cell must be already trimmed.
export function assertTrimmed(table) {
  for (const row of [table.headers, ...table.rows]) {
    for (const c of row) {
      const cs = Array.from(c);
      if (cs.length && (isWhite(cs[0]) || isWhite(cs[cs.length - 1]))) throw new Error(`untrimmed cell ${JSON.stringify(c)}`);
    }
  }
}

// ---- cases ---------------------------------------------------------------------

const BASES = [makeDay(2025, 11, 5), makeDay(2025, 1, 3), makeDay(2024, 3, 2), makeDay(2025, 6, 8), makeDay(2025, 12, 30)];

export function randomCase(seed) {
  const r = rng(seed);
  const kind = r.chance(0.5) ? 'delivery' : 'afterSales';
  const base = r.chance(0.6) ? r.pick(BASES) : makeDay(2025, 1, 1) + r.int(0, 364);
  const broken = r.chance(0.1);
  let stats = statsTable(r, base, { dropRate: broken && r.chance(0.5) ? 0.5 : 0 });
  let details = kind === 'delivery'
    ? deliveryTable(r, base, { dropRate: broken && r.chance(0.5) ? 0.2 : 0, withStatsHeaders: broken && r.chance(0.3) })
    : afterSalesTable(r, base, { dropRate: broken && r.chance(0.5) ? 0.2 : 0 });
  if (broken && r.chance(0.2)) [stats, details] = [details, stats];
  // The model holds the texts as the reader hands them over: trimmed.
  for (const t of [stats, details]) {
    if (t.headers.length === 0) t.headers.push('备注');
    t.headers = t.headers.map(trim);
    t.rows = t.rows.map((row) => t.headers.map((_, i) => trim(row[i] ?? '')));
  }

  let start;
  let end;
  const dateForm = (day) => r.weighted([[6, iso(day)], [1, spellDate(r, day)], [1, ` ${iso(day)} `]]);
  const mode = r.weighted([[14, 'window'], [4, 'propose'], [1, 'startOnly'], [1, 'endOnly'], [1, 'reversed'], [1, 'bad']]);
  if (mode === 'window') {
    const s = base - r.int(0, 8);
    start = dateForm(s);
    end = dateForm(s + r.weighted([[6, 6], [2, 0], [2, r.int(1, 12)]]));
  } else if (mode === 'startOnly') {
    start = iso(base - r.int(0, 8));
  } else if (mode === 'endOnly') {
    end = iso(base + r.int(-3, 3));
  } else if (mode === 'reversed') {
    start = iso(base);
    end = iso(base - 1);
  } else if (mode === 'bad') {
    start = r.pick(['', '2025-13-45', '11/03/2025', iso(base)]);
    end = r.pick(['', '20251109', iso(base)]);
  }
  const model = kind === 'delivery'
    ? r.weighted([[4, undefined], [3, 'RQ6'], [1, 'RQ6 X'], [1, 'RQ6  X'], [1, ' RQ6 '], [1, 'rq6'], [1, '  '],
      [1, 'RQ7'], [1, 'RQ6\u3000X']])
    : r.pick([undefined, undefined, '  ', 'RQ6']); // the after-sales report asks for no model
  return { seed, kind, stats, details, start, end, model, rng: r };
}
