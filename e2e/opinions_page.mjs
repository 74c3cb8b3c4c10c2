// What the open-feedback screen's browser tests share: the rewrite service's
// stand-in (e2e/rewrite_contract_server.mjs), `corvana-report serve` in front
// of the page, one Chromium per test file; the screen opened in a fresh
// context for each test, with the page's requests reaching the stand-in either
// through serve (`--rewrite-service`) or routed to it by the browser; CSV files
// made in the test, imported through the drop zone; the run, the cards and the
// download.
//   const env = useOpinionPage({ through: 'serve' | 'browser' | 'nothing' });   // before/after hooks
//   test('…', () => withOpinions(env, {}, async ({ page, service, requests, waitForRequests }) => { … }));
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { isDeepStrictEqual } from 'node:util';
import { after, before } from 'node:test';

import { startContractServer } from './rewrite_contract_server.mjs';
import { launchBrowser, startServer } from './workbench_browser.mjs';
import { CLI, keepScreenshot, openWorkbench } from './workbench_page.mjs';

export const SOURCE_HEADER = 'Q9备注/用户其他的意见和建议';
export const TARGET_HEADER = '修改后开放意见';
export const IDLE_BUTTON = '开始整理开放意见 →';

// ---- the served page, the stand-in and the browser ------------------------------------

// One stand-in, one `corvana-report serve` and one Chromium for the test file.
// through 'serve': serve forwards the page's requests to the stand-in;
// 'browser': serve knows no service, and the browser sends the page's requests
// to the stand-in itself (as the desktop host's page would reach its server);
// 'nothing': serve knows no service and the requests go to serve.
export function useOpinionPage({ through }) {
  const env = { through, service: null, server: null, browser: null };
  before(async () => {
    env.service = await startContractServer();
    env.server = await startServer(CLI, through === 'serve' ? ['--rewrite-service', env.service.url] : []);
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.stop();
    await env.service?.close();
  });
  return env;
}

// Sends the page's requests to the rewrite service to the stand-in; `fault`,
// when set, decides instead: a Playwright abort reason (the request gets no
// answer at all).
export async function routeToService(page, env, { fault } = {}) {
  await page.route('**/api/q9-rewrite', async (route) => {
    if (fault) return route.abort(fault);
    const response = await route.fetch({ url: env.service.url });
    return route.fulfill({ response });
  });
}

// A fresh context (locale zh-CN, viewport as given) with the workbench opened
// (openWorkbench) and switched to 开放意见整理. `problems` collects page
// errors, console errors and dialogs; `expectedConsole` lists patterns of
// console errors a test causes on purpose (a refused connection).
export async function openOpinions(env, { viewport = { width: 1440, height: 900 }, fault, prepare } = {}) {
  const opened = await openWorkbench(env, {
    viewport,
    prepare: async (page) => {
      if (env.through === 'browser') await routeToService(page, env, { fault });
      if (prepare) await prepare(page);
    },
  });
  await opened.page.getByRole('button', { name: '开放意见整理' }).click();
  await opened.page.locator('.opinion-import').waitFor();
  return opened;
}

// Runs `use` on the open-feedback screen with the stand-in's plan set, closes
// the context, and fails when the page reported an error (but those in
// `expectedConsole`) or opened a dialog.
export async function withOpinions(env, { plan = {}, expectedConsole = [], ...options }, use) {
  env.service.setPlan(plan);
  const before = env.service.requests().length;
  const { context, page, problems } = await openOpinions(env, options);
  try {
    await use({
      page,
      context,
      service: env.service,
      // The requests of this test, and a wait until `count` of them have come.
      requests: () => env.service.requests().slice(before),
      waitForRequests: (count) => env.service.waitForRequests(before + count),
    });
  } finally {
    await context.close();
  }
  const unexpected = problems.filter((p) => !expectedConsole.some((pattern) => pattern.test(p)));
  assert.deepEqual(unexpected, [], 'the page reported no error and opened no dialog');
}

// ---- files --------------------------------------------------------------------------

// One CSV field as a spreadsheet writes it: quoted when it holds a comma, a
// quote or a line break.
export function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

// The bytes of a CSV file: UTF-8 with a byte-order mark, lines ended by CR LF.
export function csvBytes(headers, rows) {
  const lines = [headers, ...rows].map((cells) => cells.map(csvField).join(','));
  return Buffer.from(`\ufeff${lines.join('\r\n')}\r\n`, 'utf8');
}

// An after-sales file of `count` data rows: columns around the two the tool
// needs, a Q9 text in every row unless `q9(i)` gives ''.
export const AFTER_SALES_HEADERS = ['工单号', SOURCE_HEADER, '问题标签', '是否服务流程类问题', TARGET_HEADER, '门店'];
export function afterSalesRows(count, q9 = (i) => `第${i + 1}位用户：门店等待时间较长，希望改进。`) {
  return Array.from({ length: count }, (_, i) => [`WO-${1000 + i}`, q9(i), i % 3 === 0 ? '等待' : '', i % 2 ? '是' : '否', '', `门店${i % 4}`]);
}

// The drop zone's two lines.
export async function dropLines(page) {
  return page.locator('.opinion-drop').evaluate((drop) => [drop.children[1].textContent, drop.children[2].textContent]);
}

export const alertText = (page) => page.locator('.opinion-import [role="alert"]');
export const processButton = (page) => page.locator('.opinion-import .generate-button');

// Picks a file in the drop zone: { name, bytes }. Waits until the import is
// done: the drop zone names the file, or (with `refusal`) the message shows it.
export async function importFile(page, { name, bytes }, { refusal } = {}) {
  await page.locator('.opinion-drop input[type="file"]').setInputFiles({ name, mimeType: 'text/csv', buffer: bytes });
  if (refusal === undefined) {
    await page.locator('.opinion-drop.is-ready > strong').filter({ hasText: name }).waitFor();
  } else {
    await alertText(page).filter({ hasText: refusal }).waitFor();
  }
}

// Presses the process button and waits until the run is over: the button has
// left its idle state and come back to it. (The screen's session answers from
// its worker, so just after the press the button may still read idle.)
export async function runRewrite(page) {
  await page.evaluate((idle) => {
    window.__runOver = new Promise((resolve) => {
      let left = false;
      const observer = new MutationObserver(() => {
        const button = document.querySelector('.opinion-import .generate-button');
        const idleNow = button !== null && !button.disabled && button.textContent.includes(idle);
        if (!idleNow) {
          left = true;
        } else if (left) {
          observer.disconnect();
          resolve();
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
  }, IDLE_BUTTON);
  await processButton(page).click();
  const limit = new Promise((_, reject) =>
    setTimeout(() => reject(new Error('waited 60 s for the run to start and end')), 60_000).unref());
  await Promise.race([page.evaluate(() => window.__runOver), limit]);
}

// Waits until the page has stopped scrolling: the screen brings the first
// results into view smoothly, and boxes measured while it moves are taken at
// different moments. Still for five frames in a row counts as stopped.
export async function scrollSettled(page) {
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let last = window.scrollY;
        let still = 0;
        const frame = () => {
          still = window.scrollY === last ? still + 1 : 0;
          last = window.scrollY;
          if (still >= 5) resolve();
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
  );
}

// ---- the results ------------------------------------------------------------------------

// The card of the row with this number.
export const cardOf = (page, rowNumber) =>
  page.locator('.opinion-item').filter({
    has: page.locator('.opinion-item-meta > span:first-child', { hasText: new RegExp(`^第 ${rowNumber} 行$`) }),
  });

// A card as the user sees it.
// Reads `read()` until it gives `expected` (the screen's session answers from
// its worker a moment after the user's action), at most 30 s, and asserts it,
// so a difference shows as any other.
export async function settlesTo(read, expected, message) {
  const until = Date.now() + 30_000;
  let actual = await read();
  while (!isDeepStrictEqual(actual, expected) && Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    actual = await read();
  }
  assert.deepStrictEqual(actual, expected, message);
}

export function cardState(card) {
  return card.evaluate((item) => {
    const box = item.querySelector('input[type="checkbox"]');
    const meta = item.querySelectorAll('.opinion-item-meta > span');
    const status = item.querySelector('.opinion-columns > div:last-child > small');
    return {
      classes: item.className,
      pill: meta[1].textContent,
      confidence: meta[2].textContent,
      text: item.querySelector('textarea').value,
      placeholder: item.querySelector('textarea').placeholder,
      status: status.textContent,
      warning: status.classList.contains('is-warning'),
      ticked: box.checked,
      tickable: !box.disabled,
    };
  });
}

// The row numbers of the cards listed, in order.
export function listedRows(page) {
  return page.locator('.opinion-list .opinion-item-meta > span:first-child').evaluateAll((spans) =>
    spans.map((span) => Number(span.textContent.match(/\d+/)[0])));
}

// The filter tabs: [label, count, active] each.
export function tabs(page) {
  return page.locator('.opinion-summary > button').evaluateAll((buttons) =>
    buttons.map((b) => [b.children[0].textContent, b.children[1].textContent, b.classList.contains('is-active')]));
}

export const downloadButton = (page) => page.locator('.opinion-result-head .button');

// Presses the download button; gives the suggested file name and the bytes saved.
export async function downloadCsv(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), downloadButton(page).click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Keeps a picture of the whole page (keepScreenshot) with every card drawn:
// the page leaves cards off screen out of layout and paint, which a picture
// of the whole page would show as empty boxes.
export async function keepOpinionScreenshot(page, name) {
  const style = await page.addStyleTag({ content: '.opinion-item { content-visibility: visible !important; }' });
  try {
    await keepScreenshot(page, name);
  } finally {
    await style.evaluate((element) => element.remove());
  }
}
