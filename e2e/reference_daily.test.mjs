// Differential test of the daily figures: `corvana-report daily --json` on
// generated inputs against an independent JavaScript model of the counting
// rules (e2e/reference_daily/model.mjs).
// Usage: node --test-reporter=spec e2e/reference_daily.test.mjs <corvana-report> <source dir>
// A failing seed can be written out with e2e/reference_daily/dump_case.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { writeCsv } from './reference_daily/csv_writer.mjs';
import { generateCase, makeRng } from './reference_daily/generate.mjs';
import { expected, keyOrder, runCommand } from './reference_daily/run.mjs';

const [cli] = process.argv.slice(2);
if (!cli) throw new Error('usage: reference_daily.test.mjs <corvana-report> <source dir>');

const dir = mkdtempSync(join(tmpdir(), 'corvana-ref-daily-'));
// REF_DAILY_KEEP=1 keeps the files of failing cases and prints their folder.
const keep = Boolean(process.env.REF_DAILY_KEEP);
process.on('exit', () => (keep ? console.log(`cases kept in ${dir}`) : rmSync(dir, { recursive: true, force: true })));

let runs = 0;
function compare(c) {
  const caseDir = join(dir, `${runs++}-seed${c.seed}`);
  const want = expected(c);
  const got = runCommand(cli, caseDir, c.texts, c.dateText);
  assert.deepStrictEqual(got.output, want);
  assert.deepStrictEqual(keyOrder(got.output), keyOrder(want), 'keys in the documented order');
  assert.equal(got.status, want.error === undefined ? 0 : 1, 'exit status');
  rmSync(caseDir, { recursive: true, force: true });
  return got.output;
}

// Known disagreements, by seed, with the reason (the suite stays green while
// the command is wrong; see the report of the reference implementation).
const TODO = new Map([]);

const SEEDS = 150;
for (let seed = 1; seed <= SEEDS; seed++) {
  const options = TODO.has(seed) ? { todo: TODO.get(seed) } : {};
  test(`random case ${seed}`, options, () => {
    compare(generateCase(seed));
  });
}

// ---- handmade cases -----------------------------------------------------

const ATTEMPT_HEADERS = [
  ['首呼时间', '首呼接通情况'],
  ['二呼时间（首呼未完成回访）', '二呼接通情况'],
  ['三呼时间（二呼未完成回访）', '三呼接通情况'],
  ['四呼时间（三呼未完成回访）', '四呼接通情况'],
];
const LINE_ATTEMPTS = { delivery: 3, afterSales: 4, lowScore: 2, lfp: 4, faultRepair: 3 };

// A call list of the line's columns; rows give 回访人, the attempts as
// [time, result] pairs and the final success time.
function callList(key, rows = [], headers = null) {
  const h = headers ?? ['回访人', ...ATTEMPT_HEADERS.slice(0, LINE_ATTEMPTS[key]).flat(), '最终成功回访时间'];
  return {
    headers: h,
    rows: rows.map(({ agent = '', attempts = [], final = '' }) => h.map((name) => {
      if (name === '回访人') return agent;
      if (name === '最终成功回访时间') return final;
      const a = ATTEMPT_HEADERS.findIndex((pair) => pair.includes(name) || pair[0].startsWith(name));
      if (a < 0 || !attempts[a]?.length) return '';
      return name.includes('接通情况') ? attempts[a][1] : attempts[a][0];
    })),
  };
}

function handmade(seed, dateText, plain, overrides = {}) {
  const rng = makeRng(seed);
  const texts = {};
  const tables = {};
  for (const [key, t] of Object.entries({ ...plain, ...overrides })) {
    if (typeof t === 'string') {
      texts[key] = t;
      tables[key] = '';
    } else {
      ({ text: texts[key], table: tables[key] } = writeCsv(rng, t.headers, t.rows));
    }
  }
  return { seed, dateText, texts, tables };
}

const roster = {
  headers: ['序号', '姓名', '11月2日', '11月3日'],
  rows: [
    ['1', '张伟', '休', '0900 - 1800'],
    ['2', '李娜', '0900-1800', '09:00-18:00'],
    ['3', '王芳', '0900-1800', '休'],
    ['4', '王芳', '0900-1800', '900~1800'], // second row of the same person
    ['5', '赵磊', '', '休0900-1800'],
    ['6', '刘洋', '', '病假半天'],
    ['7', '陈静', '', '值班'],
  ],
};
const emptyLists = Object.fromEntries(Object.keys(LINE_ATTEMPTS).map((k) => [k, callList(k)]));

test('handmade: attendance, general and low-score rules on one day', () => {
  const out = compare(handmade(1001, '2025-11-03', { roster, ...emptyLists }, {
    delivery: callList('delivery', [
      { agent: '张伟', attempts: [['2025-11-03 18:30:00', '接通 并成功回访']], final: '2025/11/3 18:31' },
      { agent: '张伟', attempts: [['2025-11-04 00:00:00', '空号']], final: '2025年11月3日上午' },
      { agent: '外援甲', attempts: [['2025-11-03', '预约回访'], ['2025-11-03', '未接通/通话中/拒接']] },
    ]),
    lowScore: callList('lowScore', [
      { agent: '赵磊', attempts: [['2025-11-03 10:00', '接通并成功回访'], ['2025-11-03 11:00', '空号']] },
      { agent: '赵磊', attempts: [['2025-11-03 12:00', '接通但拒绝回访']], final: '2025-11-03' },
    ]),
  }));
  assert.deepStrictEqual(out.attendance.names, ['张伟', '王芳', '赵磊', '陈静']);
  assert.deepStrictEqual(out.lines[0].daily, { outbound: 2, connected: 2, connectionRate: 100 });
  assert.deepStrictEqual(out.lines[2].daily, { outbound: 3, connected: 1, connectionRate: 33 });
  assert.deepStrictEqual(out.lines[0].people[0], { name: '张伟', outbound: 1, connected: 2, connectionRate: 200 });
});

test('handmade: month to date across the year end', () => {
  const r = { headers: ['姓名', '1月5日'], rows: [['张伟', '0900-1800']] };
  const out = compare(handmade(1002, '2025-01-05', { roster: r, ...emptyLists }, {
    afterSales: callList('afterSales', [
      { agent: '张伟', attempts: [[], [], [], ['2024-12-08 00:00:00', '空号']], final: '2024-12-07 23:59:59' },
      { agent: '张伟', attempts: [['2024-12-31', '接通并成功回访']], final: '2024-13-05' },
    ]),
  }));
  assert.equal(out.lines[1].mtdStartDate, '2024-12-08');
  assert.deepStrictEqual(out.lines[1].mtd, { outbound: 2, connected: 1, connectionRate: 50 });
});

test('handmade: a final success without any attempt gives a rate of 0', () => {
  const out = compare(handmade(1003, '2025-11-08', { roster, ...emptyLists }, {
    faultRepair: callList('faultRepair', [{ agent: '李娜', final: '2025-11-08 10:00:00' }]),
  }));
  assert.deepStrictEqual(out.lines[4].daily, { outbound: 0, connected: 1, connectionRate: 0 });
  assert.equal(out.lines[4].mtdStartDate, '2025-11-08');
  assert.equal(out.attendance.found, false);
});

test('handmade: rates take the quotient first; averages round halves up', () => {
  const twoOnShift = { headers: ['姓名', '11月3日'], rows: [['张伟', '上班'], ['李娜', '0900-1800'], ['王芳', '休']] };
  const delivery = Array.from({ length: 40 }, (_, i) => ({
    agent: '张伟', attempts: [['2025-11-03 09:00', '空号']], final: i < 23 ? '2025-11-03 10:00' : '',
  }));
  const lowScore = Array.from({ length: 8 }, (_, i) => ({
    agent: '李娜', attempts: [['2025-11-03', i === 0 ? '接通并成功回访' : '未接通/通话中/拒接']],
  }));
  const out = compare(handmade(1006, '2025-11-03', { roster: twoOnShift, ...emptyLists }, {
    delivery: callList('delivery', delivery),
    lowScore: callList('lowScore', lowScore),
    lfp: callList('lfp', [{ agent: '王芳', attempts: [[], [], ['2025-11-03', '接通但拒绝回访']] }]),
  }));
  assert.equal(out.lines[0].daily.connectionRate, 57); // 23 of 40: the product falls below the half
  assert.equal(out.lines[2].daily.connectionRate, 13); // 1 of 8: 12.5 goes up
  assert.deepStrictEqual(out.dayTotal, { outbound: 49, connected: 24, connectionRate: 49 });
  assert.deepStrictEqual(out.dayAverage, { outbound: 25, connected: 12, connectionRate: 49 }); // 24.5 goes up
  assert.deepStrictEqual(out.mtdAverage, { outbound: 16, connected: 8, connectionRate: 49 });
});

const refusals = [
  ['delivery list without 回访人 and the second attempt',
    { delivery: callList('delivery', [], ['首呼时间', '首呼接通情况', '三呼时间', '三呼接通情况', '最终成功回访时间']) },
    '无法识别交付日报数据源，缺少：回访人、2呼时间、2呼接通情况'],
  ['second attempt time only with ASCII parentheses',
    { lfp: callList('lfp', [], ['回访人', '首呼时间', '首呼接通情况', '二呼时间(首呼未完成回访)', '二呼接通情况',
      '三呼时间', '三呼接通情况', '四呼时间', '四呼接通情况', '最终成功回访时间']) },
    '无法识别LFP电池专项回收日报数据源，缺少：2呼时间'],
  ['low-score list without attempts',
    { lowScore: callList('lowScore', [], ['回访人', '最终成功回访时间']) },
    '无法识别随手评低分日报数据源，缺少：1呼时间、1呼接通情况、2呼时间、2呼接通情况'],
  ['roster whose day headers read 11-3', { roster: { headers: ['姓名', '11-3'], rows: [['张伟', '0900-1800']] } },
    '这里需要上传包含姓名和日期列的班表CSV'],
  ['call list of blank lines only', { afterSales: '\r\n,,,\n\n' }, 'CSV文件为空'],
];
for (const [name, overrides, message] of refusals) {
  test(`handmade refusal: ${name}`, () => {
    const out = compare(handmade(1004, '2025-11-03', { roster, ...emptyLists }, overrides));
    assert.deepStrictEqual(out, { error: message });
  });
}

test('handmade: a low-score list without a final success column is accepted', () => {
  const out = compare(handmade(1005, '2025-11-03', { roster, ...emptyLists }, {
    lowScore: callList('lowScore', [{ agent: '陈静', attempts: [['2025-11-03', '空号']] }],
      ['回访人', '首呼时间', '首呼接通情况', '二呼时间', '二呼接通情况']),
  }));
  assert.deepStrictEqual(out.lines[2].people.find((p) => p.name === '陈静'),
    { name: '陈静', outbound: 1, connected: 0, connectionRate: 0 });
});
