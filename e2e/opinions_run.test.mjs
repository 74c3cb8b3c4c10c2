// The open-feedback screen's run in Chromium, against the rewrite service's
// stand-in reached through `corvana-report serve --rewrite-service` and, with
// serve knowing no service, through the browser itself: batches of 15, one at
// a time, the counter as they land, the access code's header, a retry after a
// busy answer, a refusal in the middle of the run, a connection refused, and a
// page served without a service.
// Usage: node e2e/opinions_run.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  AFTER_SALES_HEADERS,
  IDLE_BUTTON,
  afterSalesRows,
  alertText,
  csvBytes,
  downloadButton,
  dropLines,
  importFile,
  keepOpinionScreenshot,
  listedRows,
  processButton,
  runRewrite,
  tabs,
  useOpinionPage,
  withOpinions,
} from './opinions_page.mjs';

// 43 data rows, 40 of them with a Q9 text: rows 5, 20 and 44 have none, so the
// records' row numbers skip them.
const NO_Q9 = new Set([3, 18, 42]);
const FORTY = {
  name: '售后回访_11月.csv',
  bytes: csvBytes(AFTER_SALES_HEADERS, afterSalesRows(43, (i) => (NO_Q9.has(i) ? '' : `第${i + 1}位：等待配件时间较长，希望门店改进。`))),
};
const ROW_NUMBERS = Array.from({ length: 43 }, (_, i) => i).filter((i) => !NO_Q9.has(i)).map((i) => i + 2);

// Chromium writes every answer with a failure status to the console.
const FAILURE_STATUS = /^console error: Failed to load resource: the server responded with a status of/;

const buttonText = (page) => processButton(page).textContent();
const buttonShows = (page, text) => processButton(page).filter({ hasText: text }).waitFor();
const progressWidth = (page) => page.locator('.opinion-progress > span').evaluate((fill) => fill.style.width);
const bodyOf = (request) => JSON.parse(request.body);

for (const through of ['serve', 'browser']) {
  describe(`requests through ${through === 'serve' ? 'corvana-report serve' : 'the browser'}`, () => {
    const env = useOpinionPage({ through });

    test('40 records go out as 15, 15 and 10, one at a time, the counter following each batch', () =>
      withOpinions(env, { plan: { responses: [{ hold: true }, { hold: true }, { hold: true }] } }, async ({ page, service, requests, waitForRequests }) => {
        await importFile(page, FORTY);
        assert.deepEqual(await dropLines(page), [FORTY.name, '共 43 行，识别到 40 条有效Q9']);
        assert.equal(await buttonText(page), IDLE_BUTTON);
        assert.equal(await processButton(page).isEnabled(), true);
        assert.equal(await page.locator('.opinion-progress').count(), 0);
        await keepOpinionScreenshot(page, `opinions-loaded-${through}`);

        await processButton(page).click();
        for (const [batch, done] of [[1, 0], [2, 15], [3, 30]]) {
          await waitForRequests(batch);
          await buttonShows(page, `AI处理中 ${done}/40 →`);
          assert.equal(await processButton(page).isDisabled(), true);
          assert.equal(await progressWidth(page), `${(done / 40) * 100}%`);
          assert.equal(requests().length, batch, 'the next batch waits for the last one');
          assert.equal(await page.locator('.opinion-item').count(), done);
          if (done === 15) await keepOpinionScreenshot(page, `opinions-running-${through}`);
          service.release();
        }
        await buttonShows(page, IDLE_BUTTON);
        assert.equal(await page.locator('.opinion-progress').count(), 0);
        assert.equal(await alertText(page).count(), 0);

        const sent = requests();
        assert.deepEqual(sent.map((r) => bodyOf(r).records.length), [15, 15, 10]);
        assert.deepEqual(sent.flatMap((r) => bodyOf(r).records.map((record) => record.rowNumber)), ROW_NUMBERS);
        const first = bodyOf(sent[0]).records[0];
        assert.deepEqual(Object.keys(first), ['id', 'rowNumber', 'q9', 'problemTag', 'serviceProcessIssue']);
        assert.deepEqual(first, { id: 'row-2', rowNumber: 2, q9: '第1位：等待配件时间较长，希望门店改进。', problemTag: '等待', serviceProcessIssue: '否' });
        for (const request of sent) {
          assert.equal(request.method, 'POST');
          assert.equal(request.headers['content-type'], 'application/json');
          assert.equal('x-q9-access-code' in request.headers, false, 'no access code, no header');
        }

        assert.deepEqual(await listedRows(page), ROW_NUMBERS);
        assert.deepEqual(await tabs(page), [['全部', '40', true], ['已改写', '40', false], ['已排除', '0', false], ['待复核', '0', false]]);
        assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（40条）');
        await keepOpinionScreenshot(page, `opinions-results-${through}`);
      }));

    test('the access code is sent exactly as typed', () =>
      withOpinions(env, {}, async ({ page, requests }) => {
        await importFile(page, FORTY);
        const code = 'Ab 12#x';
        await page.getByLabel('处理访问码（如服务器已设置）').fill(code);
        await runRewrite(page);
        assert.deepEqual(requests().map((r) => r.headers['x-q9-access-code']), [code, code, code]);
        // The field keeps it masked; nothing of it is kept by the page.
        assert.equal(await page.getByLabel('处理访问码（如服务器已设置）').getAttribute('type'), 'password');
        const stored = await page.evaluate(() => [JSON.stringify(localStorage), JSON.stringify(sessionStorage), document.cookie]);
        assert.deepEqual(stored, ['{}', '{}', '']);
      }));

    test('a busy service (503) is asked again after 2 s, and the run goes on', () =>
      withOpinions(env, { plan: { responses: [{ status: 503 }] }, expectedConsole: [FAILURE_STATUS] }, async ({ page, requests }) => {
        await importFile(page, FORTY);
        await runRewrite(page);
        const sent = requests();
        assert.equal(sent.length, 4);
        assert.equal(sent[1].body, sent[0].body, 'the same batch again');
        assert.equal(await page.locator('.opinion-item').count(), 40);
        assert.equal(await alertText(page).count(), 0);
      }));

    test('a refusal in the second batch stops the run and keeps the first 15 results', () =>
      withOpinions(env, { plan: { responses: [{}, { status: 401 }] }, expectedConsole: [FAILURE_STATUS] }, async ({ page, requests }) => {
        await importFile(page, FORTY);
        await runRewrite(page);
        assert.equal(await alertText(page).textContent(), '处理失败（401）。已完成 15/40 条，可稍后重新处理。');
        assert.equal(requests().length, 2, 'no batch after the refusal');
        assert.deepEqual(await listedRows(page), ROW_NUMBERS.slice(0, 15));
        assert.equal(await downloadButton(page).textContent(), '下载已整理CSV（15条）');
        assert.equal(await processButton(page).isEnabled(), true, 'the run can be started again');
        await keepOpinionScreenshot(page, `opinions-refused-${through}`);

        // A new run starts from the first record and empties the list first.
        await runRewrite(page);
        assert.equal(await alertText(page).count(), 0);
        assert.deepEqual(await listedRows(page), ROW_NUMBERS);
      }));

    test('the service\'s own message of a refusal is shown', () =>
      withOpinions(env, { plan: { accessCode: 'right' }, expectedConsole: [FAILURE_STATUS] }, async ({ page }) => {
        await importFile(page, FORTY);
        await page.getByLabel('处理访问码（如服务器已设置）').fill('wrong');
        await runRewrite(page);
        assert.equal(await alertText(page).textContent(), '访问码错误。已完成 0/40 条，可稍后重新处理。');
        assert.equal(await page.locator('.opinion-results').count(), 0);
        assert.equal(await page.locator('.empty-preview h2').textContent(), '等待CSV和AI处理');
      }));
  });
}

describe('without a way to the service', () => {
  const env = useOpinionPage({ through: 'browser' });

  test('a connection refused ends the run with the screen\'s own words, not the browser\'s', () =>
    withOpinions(
      env,
      { fault: 'connectionrefused', expectedConsole: [/Failed to load resource/] },
      async ({ page }) => {
        await importFile(page, FORTY);
        await runRewrite(page);
        assert.equal(await alertText(page).textContent(), '无法连接改写服务：网络连接失败或连接中断。已完成 0/40 条，可稍后重新处理。');
        await keepOpinionScreenshot(page, 'opinions-unreachable');
      },
    ));
});

describe('served without a rewrite service', () => {
  const env = useOpinionPage({ through: 'nothing' });

  test('serve refuses the requests, and after the third try the run ends with its message', () =>
    withOpinions(env, { expectedConsole: [FAILURE_STATUS] }, async ({ page }) => {
      await importFile(page, FORTY);
      await runRewrite(page);
      assert.match(await alertText(page).textContent(), /^.+。已完成 0\/40 条，可稍后重新处理。$/);
      assert.equal(await page.locator('.opinion-results').count(), 0);
    }));
});
