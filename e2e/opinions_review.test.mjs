// Reviewing the open-feedback results in Chromium: the cards as the service's
// answers make them, editing, excluding, marking for review, ticking, the
// filters, the warnings of the hard checks, a hostile Q9 text shown as text,
// the downloaded CSV byte for byte, imports that are refused, and a visit that
// leaves nothing behind. The page's requests reach the rewrite service's
// stand-in through the browser.
// Usage: node e2e/opinions_review.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { tidyText } from './rewrite_contract_server.mjs';
import {
  SOURCE_HEADER,
  TARGET_HEADER,
  alertText,
  cardOf,
  cardState,
  csvBytes,
  downloadButton,
  downloadCsv,
  dropLines,
  importFile,
  keepOpinionScreenshot,
  listedRows,
  processButton,
  settlesTo,
  runRewrite,
  tabs,
  useOpinionPage,
  withOpinions,
} from './opinions_page.mjs';

const env = useOpinionPage({ through: 'browser' });

// ---- the file and the service's answers ---------------------------------------------------

const HOSTILE = '<img src=x onerror="window.__owned=1"><script>window.__owned=2</script>说"好"';
const HEADERS = ['工单号', ` ${SOURCE_HEADER} `, '问题标签', '是否服务流程类问题', TARGET_HEADER, '备注'];
// Ten data rows, rows 2 to 11; row 5 has no Q9 text.
const ROWS = [
  ['WO-1', 'A店等待配件时间太长，希望能改进', '配件等待', '否', '', 'a,b'],
  ['WO-2', '车机OTA升级失败', '车辆', '否', '旧文字', ''],
  ['WO-3', '服务顾问态度一般？', '服务态度', '是', '', '分号;空格 在内'],
  ['WO-4', '', '', '', 'old text', '无Q9'],
  ['WO-5', HOSTILE, '', '否', '', '引号"内"'],
  ['WO-6', '维修后仍有异响\n第二次到店才修好', '维修质量', '否', '', '第一行\r\n第二行'],
  ['WO-7', '客服表示已登记', '', '是', '', ''],
  ['WO-8', '洗车不干净', '洗车', '否', '', ''],
  ['WO-9', '配件等待；门店服务一般', '配件等待', '否', '', ''],
  ['WO-10', '希望延长营业时间', '', '否', 'x', ''],
];
const FILE = { name: '回访_售后.CSV', bytes: csvBytes(HEADERS, ROWS) };
const SAVED_NAME = '回访_售后_开放意见已整理.csv';
const q9Of = (row) => ROWS[row - 2][1];

// The stand-in's answers by row number (the rest: a tidied rewrite, 93 %).
const PLAN = {
  rows: {
    3: { action: 'blank', rewrittenText: '', reasonCode: 'vehicle' },
    4: { action: 'review', rewrittenText: '服务顾问态度一般，希望改进？', confidence: 0.7, reasonCode: 'tone', violations: ['需人工确认语气'] },
    7: { confidence: 0.856 },
    8: { action: 'hold', reasonCode: 'odd' },
    9: { confidence: 0.8 },
  },
};

const textOf = (row) => tidyText(q9Of(row));

async function reviewing(page) {
  await importFile(page, FILE);
  await runRewrite(page);
}

// ---- the cards as they arrive ---------------------------------------------------------------

test('the cards show the service\'s answers: action, confidence, text, status and tick box', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await importFile(page, FILE);
    assert.deepEqual(await dropLines(page), [FILE.name, '共 10 行，识别到 9 条有效Q9']);
    await runRewrite(page);
    assert.deepEqual(await listedRows(page), [2, 3, 4, 6, 7, 8, 9, 10, 11]);

    const rewrite = { pill: '已改写', confidence: '置信度 93%', placeholder: '请复核或编辑', warning: false, ticked: true, tickable: true };
    const expected = {
      2: { ...rewrite, classes: 'opinion-item is-rewrite', text: textOf(2), status: `ok · ${textOf(2).length}/180字` },
      3: { classes: 'opinion-item is-blank', pill: '已排除', confidence: '置信度 93%', text: '', placeholder: '该条按规则留空',
           status: 'vehicle · 0/180字', warning: false, ticked: false, tickable: false },
      4: { classes: 'opinion-item is-review', pill: '待复核', confidence: '置信度 70%', text: '服务顾问态度一般，希望改进？',
           placeholder: '请复核或编辑', status: '需人工确认语气', warning: true, ticked: false, tickable: true },
      7: { ...rewrite, classes: 'opinion-item is-rewrite', confidence: '置信度 86%', text: textOf(7), status: `ok · ${textOf(7).length}/180字` },
      8: { ...rewrite, classes: 'opinion-item is-hold', pill: '待复核', text: textOf(8), status: `odd · ${textOf(8).length}/180字`, ticked: false },
      9: { ...rewrite, classes: 'opinion-item is-rewrite', confidence: '置信度 80%', text: textOf(9), status: `ok · ${textOf(9).length}/180字` },
    };
    for (const [row, state] of Object.entries(expected)) assert.deepEqual(await cardState(cardOf(page, row)), state, `row ${row}`);

    assert.deepEqual(await tabs(page), [['全部', '9', true], ['已改写', '6', false], ['已排除', '1', false], ['待复核', '1', false]]);
    assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（6条）');

    // Q9 texts as the user wrote them: line breaks kept, markup shown as text.
    const q9 = (row) => cardOf(page, row).locator('.opinion-columns > div:first-child > p');
    assert.equal(await q9(7).evaluate((p) => p.textContent), q9Of(7));
    assert.equal(await q9(7).evaluate((p) => p.getBoundingClientRect().height > 2 * parseFloat(getComputedStyle(p).lineHeight) - 1), true);
    assert.equal(await q9(6).textContent(), HOSTILE);
    assert.equal(await cardOf(page, 6).locator('textarea').inputValue(), textOf(6));
    assert.equal(await page.locator('.opinion-list img, .opinion-list script').count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    // The problem tag under the Q9 text, or the note that there is none.
    assert.equal(await cardOf(page, 2).locator('.opinion-columns > div:first-child > small').textContent(), '配件等待');
    assert.equal(await cardOf(page, 6).locator('.opinion-columns > div:first-child > small').textContent(), '无问题标签');
    await keepOpinionScreenshot(page, 'opinions-review-start');
  }));

// ---- the card's changes ----------------------------------------------------------------------

test('editing a text: an emptied rewrite keeps its tick, an excluded row typed into becomes a rewrite', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    const two = cardOf(page, 2);
    await two.locator('textarea').fill('');
    await settlesTo(() => cardState(two), {
      classes: 'opinion-item is-rewrite', pill: '已改写', confidence: '置信度 93%', text: '', placeholder: '请复核或编辑',
      status: '改写结果为空', warning: true, ticked: true, tickable: false,
    });
    assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（6条）', 'still ticked, still counted');

    const three = cardOf(page, 3);
    await three.locator('textarea').fill('门店服务需改进');
    await settlesTo(async () => {
      const typed = await cardState(three);
      return [typed.classes, typed.pill, typed.ticked, typed.tickable, typed.status];
    }, ['opinion-item is-rewrite', '已改写', false, true, 'vehicle · 7/180字']);
    assert.deepEqual(await tabs(page), [['全部', '9', true], ['已改写', '7', false], ['已排除', '0', false], ['待复核', '1', false]]);
  }));

// The hard checks on a typed text, for the row of 93 % (row 10): the status
// line shows the warnings in order, or the length counted untrimmed.
const TYPED = [
  { name: '180 characters pass', text: '好'.repeat(180), status: 'ok · 180/180字', warning: false },
  { name: 'surrounding spaces count in the line, not in the check', text: `  ${'好'.repeat(180)} `, status: 'ok · 183/180字', warning: false },
  { name: '181 characters are too long', text: '好'.repeat(181), status: '结果超过180字', warning: true },
  { name: 'a character outside the BMP counts two', text: `${'好'.repeat(179)}😀`, status: '结果超过180字', warning: true },
  { name: 'a question and a process phrase: both, in order', text: '用户表示门店能否延长时间?', status: '仍包含疑问句；仍包含过程性套话', warning: true },
  { name: 'the maker\'s parts wording', text: '一直在等待厂家发货', status: '仍包含厂家配件表述', warning: true },
];
test('the hard checks of a typed text show in the status line', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    const card = cardOf(page, 10);
    for (const { name, text, status, warning } of TYPED) {
      await card.locator('textarea').fill(text);
      await settlesTo(async () => {
        const state = await cardState(card);
        return [state.status, state.warning];
      }, [status, warning], name);
    }
  }));

test('typing in the middle of a text keeps the caret where it is', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    const field = cardOf(page, 11).locator('textarea');
    await field.fill('门店服务好。');
    await field.evaluate((area) => area.setSelectionRange(2, 2));
    await field.pressSequentially('的前台', { delay: 20 });
    assert.equal(await field.inputValue(), '门店的前台服务好。');
    assert.deepEqual(await field.evaluate((area) => [area.selectionStart, area.selectionEnd, document.activeElement === area]), [5, 5, true]);
    assert.equal((await cardState(cardOf(page, 11))).status, 'ok · 9/180字');
  }));

test('excluding, marking for review and ticking, under the filters', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    const tab = (label) => page.locator('.opinion-summary > button').filter({ hasText: label });

    // Excluding a ticked rewrite under 已改写: it leaves the list at once.
    await tab('已改写').click();
    await settlesTo(() => listedRows(page), [2, 6, 7, 9, 10, 11]);
    await cardOf(page, 2).getByRole('button', { name: '排除并留空' }).click();
    await settlesTo(() => listedRows(page), [6, 7, 9, 10, 11]);
    assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（5条）');
    assert.deepEqual(await tabs(page), [['全部', '9', false], ['已改写', '5', true], ['已排除', '2', false], ['待复核', '1', false]]);
    await tab('已排除').click();
    await settlesTo(() => listedRows(page), [2, 3]);
    const excluded = await cardState(cardOf(page, 2));
    assert.deepEqual([excluded.pill, excluded.text, excluded.ticked, excluded.placeholder], ['已排除', '', false, '该条按规则留空']);

    // Marking for review keeps the text and unticks; it can be ticked again.
    await tab('全部').click();
    const six = cardOf(page, 6);
    await six.getByRole('button', { name: '标记待复核' }).click();
    await settlesTo(async () => {
      const state = await cardState(six);
      return [state.pill, state.text, state.ticked, state.tickable];
    }, ['待复核', textOf(6), false, true]);
    await six.getByRole('checkbox').check();
    await settlesTo(async () => (await cardState(six)).ticked, true);

    // Low confidence shows after any change, a tick included; the row can still be ticked.
    const nine = cardOf(page, 9);
    await nine.getByRole('checkbox').uncheck();
    await settlesTo(async () => {
      const state = await cardState(nine);
      return [state.status, state.warning, state.ticked];
    }, ['置信度较低', true, false]);
    await nine.getByRole('checkbox').check();
    await settlesTo(async () => (await cardState(nine)).ticked, true);

    // The service's own warning lasts until the row's first change.
    const four = cardOf(page, 4);
    await four.getByRole('checkbox').check();
    await settlesTo(async () => {
      const state = await cardState(four);
      return [state.status, state.warning, state.ticked];
    }, ['仍包含疑问句；置信度较低', true, true]);

    // An action the service named otherwise: listed under 全部 only.
    await tab('待复核').click();
    await settlesTo(() => listedRows(page), [4, 6]);
    assert.deepEqual(await tabs(page), [['全部', '9', false], ['已改写', '4', false], ['已排除', '2', false], ['待复核', '2', true]]);
    assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（6条）');
    await keepOpinionScreenshot(page, 'opinions-review-filtered');
  }));

// ---- a long list -------------------------------------------------------------------------------

test('a long list draws the cards near the window; scrolling reaches every one, and an edit far down lasts', () =>
  withOpinions(env, {}, async ({ page }) => {
    const rows = Array.from({ length: 400 }, (_, i) => [`WO-${i}`, `第${i + 1}条：门店等待时间较长。`, '']);
    const long = csvBytes(['工单号', SOURCE_HEADER, TARGET_HEADER], rows);
    await importFile(page, { name: 'long.csv', bytes: long });
    await runRewrite(page);
    const drawn = page.locator('.opinion-list > article');
    assert.ok((await drawn.count()) < 60, 'not every card is drawn');
    assert.deepEqual(await drawn.first().evaluate((a) => [a.getAttribute('aria-posinset'), a.getAttribute('aria-setsize')]), ['1', '400']);

    const scrollTo = (where) => page.evaluate((w) => {
      const top = w === 'end' ? document.documentElement.scrollHeight : document.documentElement.scrollHeight * w;
      window.scrollTo({ top, behavior: 'instant' });
    }, where);
    const inView = (card) => card.evaluate((a) => {
      const box = a.getBoundingClientRect();
      return box.bottom > 0 && box.top < window.innerHeight;
    });
    // The end of the page shows the last card.
    await scrollTo('end');
    await cardOf(page, 401).waitFor();
    assert.equal(await inView(cardOf(page, 401)), true);
    assert.equal(await cardOf(page, 401).getAttribute('aria-posinset'), '400');
    await cardOf(page, 401).locator('textarea').fill('最后一条，已改');

    // Halfway down, the cards drawn are those of the middle, in order.
    await scrollTo(0.5);
    await page.waitForFunction(() => {
      const cards = [...document.querySelectorAll('.opinion-list > article')];
      return cards.some((a) => { const box = a.getBoundingClientRect(); return box.top < innerHeight && box.bottom > 0; });
    });
    const middle = await drawn.evaluateAll((cards) => cards.map((a) =>
      [Number(a.getAttribute('aria-posinset')), Number(a.querySelector('.opinion-item-meta > span').textContent.match(/\d+/)[0])]));
    assert.ok(middle[0][0] > 100 && middle.at(-1)[0] < 300, `the middle drawn: ${middle[0][0]} to ${middle.at(-1)[0]}`);
    for (const [position, row] of middle) assert.equal(row, position + 1);

    // A filter and back: the edit is still there, and goes into the file.
    const activeTab = async () => (await tabs(page)).find(([, , active]) => active)?.[0];
    await page.locator('.opinion-summary > button').filter({ hasText: '待复核' }).click();
    await settlesTo(activeTab, '待复核');
    await page.locator('.opinion-summary > button').filter({ hasText: '全部' }).click();
    await settlesTo(activeTab, '全部');
    await scrollTo('end');
    await cardOf(page, 401).waitFor();
    assert.equal(await cardOf(page, 401).locator('textarea').inputValue(), '最后一条，已改');
    const { bytes } = await downloadCsv(page);
    assert.ok(bytes.toString('utf8').endsWith('\r\nWO-399,第400条：门店等待时间较长。,最后一条，已改'));
  }));

// ---- the download ----------------------------------------------------------------------------

// The file the tool must write, worked out here from the rules on its own:
// a byte-order mark, the headers normalised, every row as read, lines joined
// by CR LF with none after the last, fields quoted only when they hold a
// comma, a quote or a line break; the target column changed only for the
// selected rows, to their trimmed text.
function expectedCsv(headers, rows, written) {
  const quote = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  const target = headers.findIndex((h) => h.trim() === TARGET_HEADER);
  const lines = [
    headers.map((h) => quote(h.replace(/^\ufeff/, '').trim())),
    ...rows.map((cells, i) => cells.map((cell, c) => quote(c === target && written.has(i + 2) ? written.get(i + 2) : cell))),
  ];
  return Buffer.from(`\ufeff${lines.map((fields) => fields.join(',')).join('\r\n')}`, 'utf8');
}

test('the download holds the file as read with the selected rows\' texts, whatever the filter', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    await cardOf(page, 2).locator('textarea').fill('');                // ticked, empty: writes an empty cell
    await cardOf(page, 3).locator('textarea').fill('门店服务需改进');    // a rewrite now, not ticked
    await cardOf(page, 10).locator('textarea').fill('  门店服务，很好 '); // written trimmed
    await cardOf(page, 4).getByRole('checkbox').check();                // ticked for review
    await cardOf(page, 9).getByRole('checkbox').uncheck();              // not written
    await page.locator('.opinion-summary > button').filter({ hasText: '待复核' }).click();
    await settlesTo(() => downloadButton(page).textContent(), '下载已整理CSV（6条）');

    const { name, bytes } = await downloadCsv(page);
    assert.equal(name, SAVED_NAME);
    const written = new Map([
      [2, ''],
      [4, '服务顾问态度一般，希望改进？'],
      [6, textOf(6)],
      [7, textOf(7)],
      [10, '门店服务，很好'],
      [11, textOf(11)],
    ]);
    const expected = expectedCsv(HEADERS, ROWS, written);
    assert.equal(bytes.toString('utf8'), expected.toString('utf8'));
    assert.ok(bytes.equals(expected), 'the same bytes');
  }));

// ---- imports -------------------------------------------------------------------------------------

const REFUSED = [
  { name: 'an empty file', bytes: Buffer.from('\r\n\r\n'), message: 'CSV文件为空' },
  { name: 'no Q9 column', bytes: csvBytes(['工单号', TARGET_HEADER], [['WO-1', '']]), message: '未找到“Q9备注/用户其他的意见和建议”表头' },
  { name: 'neither column', bytes: csvBytes(['工单号'], [['WO-1']]), message: '未找到“Q9备注/用户其他的意见和建议”表头' },
  { name: 'no target column', bytes: csvBytes(['工单号', SOURCE_HEADER], [['WO-1', '等待']]), message: '未找到“修改后开放意见”表头' },
  { name: 'no Q9 text in any row', bytes: csvBytes([SOURCE_HEADER, TARGET_HEADER], [['', 'x'], [' ', '']]), message: 'Q9原始意见列中没有需要处理的内容' },
];
test('a refused file after results: the results go, the drop zone asks again, the message says why, the button is off', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await reviewing(page);
    for (const { name, bytes, message } of REFUSED) {
      await importFile(page, { name: `${name}.csv`, bytes }, { refusal: message });
      assert.equal(await alertText(page).textContent(), message, name);
      assert.deepEqual(await dropLines(page), ['选择开放意见CSV', '必须包含“Q9备注/用户其他的意见和建议”和“修改后开放意见”表头'], name);
      assert.equal(await page.locator('.opinion-drop.is-ready').count(), 0, name);
      assert.equal(await page.locator('.opinion-results').count(), 0, name);
      assert.equal(await processButton(page).isDisabled(), true, name);
      await importFile(page, FILE);
      assert.equal(await alertText(page).count(), 0, 'a good file clears the message');
      await runRewrite(page);
    }
    await importFile(page, { name: 'no-target.csv', bytes: REFUSED[3].bytes }, { refusal: REFUSED[3].message });
    await keepOpinionScreenshot(page, 'opinions-refused-file');
  }));

test('a file of 10 rows with Q9 text in 3 is taken; dropped on the drop zone, it is taken the same way', () =>
  withOpinions(env, {}, async ({ page }) => {
    const rows = Array.from({ length: 10 }, (_, i) => [`WO-${i}`, [1, 4, 8].includes(i) ? `第${i}条意见` : '', '']);
    const bytes = csvBytes(['工单号', SOURCE_HEADER, TARGET_HEADER], rows);
    await page.locator('.opinion-drop').evaluate((drop, base64) => {
      const transfer = new DataTransfer();
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([data], '三条.csv', { type: 'text/csv' }));
      drop.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }, bytes.toString('base64'));
    await page.locator('.opinion-drop.is-ready').waitFor();
    assert.deepEqual(await dropLines(page), ['三条.csv', '共 10 行，识别到 3 条有效Q9']);
    assert.equal(await processButton(page).isEnabled(), true);
    // Pressing the drop zone opens the file choice.
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('.opinion-drop > strong').click()]);
    assert.equal(chooser.isMultiple(), false);
  }));

// ---- leaving the screen -----------------------------------------------------------------------------

test('leaving the screen discards it: coming back shows it empty, and a run left behind brings nothing', () =>
  withOpinions(env, { plan: PLAN }, async ({ page, service, waitForRequests }) => {
    await reviewing(page);
    await page.getByLabel('处理访问码（如服务器已设置）').fill('code-1');
    await page.getByRole('button', { name: '回访日报' }).click();
    await page.locator('.file-card').first().waitFor();
    await page.getByRole('button', { name: '开放意见整理' }).click();
    assert.deepEqual(await dropLines(page), ['选择开放意见CSV', '必须包含“Q9备注/用户其他的意见和建议”和“修改后开放意见”表头']);
    assert.equal(await page.getByLabel('处理访问码（如服务器已设置）').inputValue(), '');
    assert.equal(await page.locator('.opinion-results').count(), 0);
    assert.equal(await page.locator('.empty-preview h2').textContent(), '等待CSV和AI处理');

    // A run under way when the screen is left: its answer goes nowhere.
    service.setPlan({ responses: [{}, { hold: true }] });
    await importFile(page, { name: 'forty.csv', bytes: csvBytes([SOURCE_HEADER, TARGET_HEADER], Array.from({ length: 40 }, (_, i) => [`意见${i}`, ''])) });
    await processButton(page).click();
    await waitForRequests(1 + 2);
    await page.getByRole('button', { name: '交付周报' }).click();
    service.release();
    await page.getByRole('button', { name: '开放意见整理' }).click();
    await page.waitForTimeout(300);
    assert.equal(await page.locator('.opinion-item').count(), 0);
    assert.equal(await processButton(page).isDisabled(), true);
  }));
