// Handmade weekly cases, each aimed at one rule. Tables are given as header
// lists and rows of named cells; the missing cells are empty.
import { AFTER_SALES_DETAIL_HEADERS, DELIVERY_DETAIL_HEADERS, STATS_HEADERS } from './rules.mjs';

const table = (headers, rows) => ({ headers, rows: rows.map((o) => headers.map((h) => o[h] ?? '')) });
const stats = (rows) => table(STATS_HEADERS, rows.map(([日期, 外呼量, 外呼接通量]) => ({ 日期, 外呼量, 外呼接通量 })));
const delivery = (rows) => table(DELIVERY_DETAIL_HEADERS, rows);
const afterSales = (rows) => table(AFTER_SALES_DETAIL_HEADERS, rows);

const T = '客服工单号(新建）';
const dv = (visit, score, extra = {}) => ({ 实际回访时间: visit, Q2用户整体服务打分: score, ...extra });
const as = (visit, score, extra = {}) => ({ 实际回访日期: visit, Q1用户整体服务打分: score, ...extra });
const weekStats = stats([['2025-06-02', '100', '40'], ['2025-06-08', '20', '0'], ['2025-06-10', '5', '5']]);

export const HANDMADE = [
  {
    name: 'categories outside the seven follow the visit-date order of the feedback rows',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08', model: 'RQ6',
    stats: weekStats,
    details: delivery([
      dv('2025-06-07 09:00', '5', { [T]: 'T1', 用户问题分类: '其他甲' }),
      dv('2025-06-03', '4', { [T]: 'T2', 用户问题分类: '其他乙' }),
      dv('2025-06-03 08:00', '-', { [T]: 'T3', 用户问题分类: '其他甲' }),
      dv('2025-06-05', '5', { [T]: 'T4', 用户问题分类: '质量问题' }),
    ]),
  },
  {
    name: 'window ends with the last day whatever the time or spelling of the cell',
    kind: 'delivery', start: '2025/6/2', end: '2025年6月8日', model: ' RQ6 ',
    stats: stats([['2025/6/2', '1,000', '20'], ['2025年6月8日下午', '20%', '3'], ['2025-06-09 00:00:00', '7', '7'],
      ['2025-06-01 23:59:59', '9', '9']]),
    details: delivery([
      dv('2025年6月8日上午', '1', { [T]: 'A' }), dv('2025-06-08 23:59:59', '2', { [T]: 'B' }),
      dv('2025-06-09 00:00:00', '3', { [T]: 'C' }), dv('2025/6/2', '2', { [T]: 'D' }),
      dv('2025-6-1', '1', { [T]: 'E' }), dv('2025-06-05', '2'),
    ]),
  },
  {
    name: 'new-model rows: collapsed model cells, delivery days shifted by seven, average and rates',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08', model: 'RQ6 X',
    stats: weekStats,
    details: delivery([
      { 车型: 'RQ6 X', 交付时间: '2025-05-26', 首呼时间: '2025-05-27', Q2用户整体服务打分: '5' },
      { 车型: 'RQ6  X', 交付时间: '2025-06-01 23:59', 最终成功回访时间: '2025-06-02', Q2用户整体服务打分: '4' },
      { 车型: 'RQ6\u3000X', 交付时间: '2025/5/30', 首呼时间: '\u200b', Q2用户整体服务打分: '2' },
      { 车型: '新RQ6 X Pro', 交付时间: '2025-05-28', Q2用户整体服务打分: '-' },
      { 车型: 'RQ6 X', 交付时间: '2025-06-02', Q2用户整体服务打分: '5' },
      { 车型: 'RQ6 X', 交付时间: '2025-05-25', Q2用户整体服务打分: '5' },
      { 车型: 'rq6 x', 交付时间: '2025-05-27', Q2用户整体服务打分: '5' },
    ]),
  },
  {
    name: 'a model entered with two spaces matches no cell',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08', model: 'RQ6  X',
    stats: weekStats,
    details: delivery([{ 车型: 'RQ6  X', 交付时间: '2025-05-27', Q2用户整体服务打分: '5' }]),
  },
  {
    name: 'empty model is refused, but only after the dates',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08', model: '\u3000',
    stats: weekStats, details: delivery([]),
  },
  {
    name: 'end before start is refused before the empty model',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-01', model: '',
    stats: weekStats, details: delivery([]),
  },
  {
    name: 'overflowing start date is read as the calendar does and echoed as written',
    kind: 'afterSales', start: '2025-02-30', end: '2025-13-01',
    stats: stats([['2025-03-02', '10', '5'], ['2026-01-01', '10', '5'], ['2025-02-28', '3', '3']]),
    details: afterSales([as('2025-12-31', '3', { [T]: 'X' }), as('2025-03-01', '2', { [T]: 'Y' })]),
  },
  {
    name: 'rates: quotient first, halves up, above 100 uncapped',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: stats([['2025-06-03', '40', '40']]),
    details: afterSales([
      ...Array.from({ length: 23 }, (_, i) => as('2025-06-04', '5', { [T]: i < 7 ? `F${i}` : '', 问题标签: '售后-保养' })),
      ...Array.from({ length: 24 }, () => as('2025-06-05', '1')),
    ]),
  },
  {
    name: 'negative and odd statistics cells',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: stats([['2025-06-03', '-5', '3'], ['2025-06-04', '1e1', '.5'], ['2025-06-05', '1,2.5%', '-0'],
      ['2025-06-06', '12%%', '1，234'], ['2025-06-07', 'nan', 'Infinity'], ['2025-06-07', '+2.', '1e-5'],
      ['2025-06-08', '1 2', '--1'], ['2025-06-08', '12 %', '']]),
    details: afterSales([as('2025-06-03', '5', { [T]: 'A', 'Q9备注/用户其他的意见和建议': '蓝牙连接' })]),
  },
  {
    name: 'no outbound in the window: every rate over it is 0',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: stats([['2025-06-01', '10', '10']]),
    details: afterSales([as('2025-06-03', '1', { [T]: 'A' }), as('2025-05-01', '2', { [T]: 'B' })]),
  },
  {
    name: 'after-sales feedback needs a tag or a remark; categories count complaints and feedback',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats,
    details: afterSales([
      as('2025-06-08', '5', { [T]: 'A' }),
      as('2025-06-07', '5', { [T]: 'B', 'Q9备注/用户其他的意见和建议': '希望\n优化' }),
      as('2025-06-06', '-', { [T]: 'C', 问题标签: '车辆功能/故障--设置' }),
      as('2025-06-05', '4', { [T]: 'D', 问题标签: '社区相关-兑换', 'Q9备注/用户其他的意见和建议': '车机故障' }),
      as('2025-06-04', '1', { [T]: 'E' }),
      as('2025-06-03', '2', { [T]: 'F', 问题标签: '用户售后', 'Q9备注/用户其他的意见和建议': '维修质量差' }),
      as('2025-06-02', '3', { [T]: '', 问题标签: '交付相关' }),
      as('2025-06-02 18:00', '3', { [T]: 'G', 'Q9备注/用户其他的意见和建议': '建议增加，异响' }),
      as('2025-06-02 08:00', '5', { [T]: 'H', 'Q9备注/用户其他的意见和建议': '希望门店能够改善服务' }),
    ]),
  },
  {
    name: 'proposal without calls in the statistics leaves the dates empty',
    kind: 'afterSales',
    stats: stats([['2025-06-03', '0', '0'], ['2025-06-04', '暂无', '-1']]),
    details: afterSales([as('2025-06-03', '5')]),
  },
  {
    name: 'proposal ends on the earlier of the latest day with calls and the latest visit',
    kind: 'delivery', model: 'RQ6',
    stats: stats([['2025-06-10', '0', '3'], ['2025-06-12', '0', '0'], ['20250611', '5', '5']]),
    details: delivery([dv('2025-06-08 10:00', '1', { [T]: 'A' }), dv('2025-06-30x', '2'), dv('bad', '3')]),
  },
  {
    name: 'only --end given: the start comes from the proposal',
    kind: 'afterSales', end: '2025-06-09',
    stats: weekStats, details: afterSales([as('2025-06-08', '5')]),
  },
  {
    name: 'year end in both labels',
    kind: 'delivery', start: '2025-12-29', end: '2026-01-04',
    stats: stats([['2025-12-31', '10', '9']]), details: delivery([dv('2026/1/1', '4')]),
  },
  {
    name: 'the year end in the after-sales label',
    kind: 'afterSales', start: '2025-12-29', end: '2026-01-04',
    stats: stats([['2025-12-31', '10', '9']]), details: afterSales([as('2026/1/1', '4')]),
  },
  {
    name: 'a call list in the statistics slot',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08',
    stats: delivery([]), details: delivery([]),
  },
  {
    name: 'a statistics table in the call-list slot',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats, details: weekStats,
  },
  {
    name: 'an after-sales statistics table in the after-sales call-list slot',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats, details: weekStats,
  },
  {
    name: 'an after-sales call list in the statistics slot',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: afterSales([]), details: afterSales([]),
  },
  {
    name: 'a table with every header is a statistics table',
    kind: 'delivery', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats, details: table([...DELIVERY_DETAIL_HEADERS, ...STATS_HEADERS], []),
  },
  {
    name: 'the ticket header with two ASCII parentheses is not the ticket column',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats,
    details: table(AFTER_SALES_DETAIL_HEADERS.map((h) => (h === T ? '客服工单号(新建)' : h)), []),
  },
  {
    name: 'order numbers in scientific notation',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: weekStats,
    details: afterSales(['1.23456789012E+11', '6.2E+15', '1.2345E2', '1E16', '-1.5e3', '-0e0', '9.007199254740991E15',
      '9.007199254740992E15', '1e400', '0.0E5', '+1.0e1', '1e-400', '12E', 'E5'].map((o) => as('2025-06-03', '1', { [T]: 'T', 服务订单号: o }))),
  },
  {
    name: 'statistics counts too large for a whole-number type still give a positive rate',
    kind: 'afterSales', start: '2025-06-02', end: '2025-06-08',
    stats: stats([['2025-06-03', '1.3', '1e20']]),
    details: afterSales([as('2025-06-03', '5')]),
  },
];
