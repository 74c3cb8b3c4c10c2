// Copying and saving the shown report in Chromium against the served page:
// the clipboard entry's two formats (all of the report's text, tables the
// browser has not laid out included), its fallbacks when the clipboard is
// refused, the saved file and how long its object URL lives, and cells and
// file names written to attack the page (markup and scripts), which must stay
// text everywhere.
// Usage: node e2e/workbench_copy_save.test.mjs [corvana-report]
//
// Chromium parses and re-serialises HTML on its way onto the clipboard, and
// writes the doctype as "<!DOCTYPE html>"; the clipboard's HTML is read back
// unsanitised, so anything else that changed would show.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  cliDocument,
  cliJson,
  DAILY_DATE,
  dailyArgs,
  downloadReport,
  generateWeeklyReport,
  holdChartPictures,
  keepScreenshot,
  loadDailyReport,
  loadFile,
  readClipboard,
  reportElement,
  reportTables,
  scratchDir,
  switchTool,
  WEEKLY_KINDS,
  weeklyArgs,
  withWorkbench,
  useServedPage,
  waitUntil,
} from './workbench_page.mjs';

const env = useServedPage();
const CLIPBOARD = ['clipboard-read', 'clipboard-write'];
const COPY = '复制到飞书';
const COPIED = '已复制，去飞书粘贴';
const REFUSED_NOTICE = '浏览器未授权剪贴板，请手动全选下方报告复制。';

const copyButton = (page) => page.locator('.toolbar-actions .button-primary');
const notice = (page) => page.locator('#report-preview').getByRole('alert');

const withOwnDoctype = (html) => html.replace(/^<!DOCTYPE html>/, '<!doctype html>');

// How many of the report's tables the browser is leaving out of layout
// (off screen, content-visibility: auto).
const tablesLeftOut = (page) =>
  reportElement(page).locator('table').evaluateAll((tables) =>
    tables.filter((table) => !table.checkVisibility({ contentVisibilityAuto: true })).length);

// The report element's visible text with every part of it laid out: the
// browser leaves parts out of layout out of innerText.
const wholeVisibleText = (page) =>
  reportElement(page).evaluate((report) => {
    const style = document.createElement('style');
    style.textContent = '* { content-visibility: visible !important; }';
    document.head.append(style);
    try {
      return report.innerText;
    } finally {
      style.remove();
    }
  });

async function copyAndWait(page, text) {
  await copyButton(page).click();
  await copyButton(page).filter({ hasText: text }).waitFor();
}

const shownReports = [
  { name: 'daily', show: (page) => loadDailyReport(page), fileName: () => '2025-11-3.html' },
  {
    name: 'delivery weekly',
    show: (page) => generateWeeklyReport(page, 'delivery'),
    fileName: () => `${cliJson(weeklyArgs('delivery')).title.replaceAll('/', '-')}.html`,
  },
];

// A report whose tables mostly lie below the screen; the copy is made at the
// top, where the browser leaves them out of layout.
const LOW_VIEWPORT = { width: 1440, height: 600 };

for (const r of shownReports) {
  test(`${r.name}: the copy holds the saved document as HTML and the report's text; the save has no byte-order mark`, () =>
    withWorkbench(env, { permissions: CLIPBOARD, viewport: LOW_VIEWPORT }, async ({ page }) => {
      await r.show(page);
      assert.equal(await copyButton(page).textContent(), COPY);
      await page.evaluate(() => window.scrollTo({ top: 0, behavior: 'instant' }));
      // The browser decides what is off screen at a rendering step after the
      // scroll, and a busy machine may need several frames for it.
      await page.waitForFunction(() => [...document.querySelectorAll('#report-preview .feishu-report table')]
        .some((table) => !table.checkVisibility({ contentVisibilityAuto: true })), null, { timeout: 10_000 })
        .catch(() => {});
      assert.ok((await tablesLeftOut(page)) > 0, 'some tables are not laid out when the copy is made');
      await copyAndWait(page, COPIED);
      assert.equal(await notice(page).count(), 0);
      await keepScreenshot(page, `copy-${r.name.replace(' ', '-')}-done`);
      const clipboard = await readClipboard(page);
      // Every row of every table is in the plain text, whether or not the
      // browser has laid it out (compared without white space, which the
      // visible text lays out its own way).
      const compact = (text) => text.replace(/\s+/g, '');
      const plain = compact(clipboard['text/plain']);
      for (const [t, table] of (await reportTables(page)).entries()) {
        for (const row of table) assert.ok(plain.includes(compact(row.join(''))), `table ${t + 1}, row ${row.join(' | ')}`);
      }
      const saved = await downloadReport(page);

      assert.equal(saved.name, r.fileName());
      assert.equal(saved.bytes.toString('latin1', 0, 15), '<!doctype html>', 'no byte-order mark');
      assert.equal(withOwnDoctype(clipboard['text/html']), saved.bytes.toString('utf8'));
      assert.equal(clipboard['text/plain'], await wholeVisibleText(page));
      assert.ok(clipboard['text/plain'].startsWith(`${await page.locator('.report-toolbar h2').textContent()}\n`));
      // Saving leaves the copy state alone.
      assert.equal(await copyButton(page).textContent(), COPIED);
    }));
}

test('a copy and a save pressed while the pictures are drawn wait for them, and both carry them', () => {
  let pictures;
  const prepare = (page) => { pictures = holdChartPictures(page); };
  return withWorkbench(env, { permissions: CLIPBOARD, prepare }, async ({ page }) => {
    const k = WEEKLY_KINDS.delivery;
    await switchTool(page, k.tool);
    await loadFile(page, k.statsTitle, k.stats);
    await loadFile(page, k.detailsTitle, k.details);
    await page.locator('.generate-button').click();
    // The report's text and tables are shown while its pictures are drawn.
    await reportElement(page).waitFor();
    await waitUntil(`the chart worker to hold ${k.charts} pictures`, async () => (await pictures.drawn()) >= k.charts);
    assert.equal(await reportElement(page).locator('img').count(), 0);

    let saved = null;
    page.once('download', (download) => { saved = download; });
    await copyButton(page).click();
    await page.getByRole('button', { name: '下载HTML' }).click();
    await page.waitForTimeout(300);
    assert.equal(await copyButton(page).textContent(), COPY, 'the copy waits for the pictures');
    assert.equal(saved, null, 'the save waits for the pictures');

    await pictures.release();
    await copyButton(page).filter({ hasText: COPIED }).waitFor();
    await waitUntil('the save', () => saved);
    const sources = await reportElement(page).locator('img').evaluateAll((images) => images.map((i) => i.src));
    assert.equal(sources.length, k.charts);
    const pictureSources = (html) => [...html.matchAll(/<img src="([^"]*)"/g)].map((m) => m[1]);
    assert.deepEqual(pictureSources((await readClipboard(page))['text/html']), sources);
    assert.deepEqual(pictureSources(readFileSync(await saved.path(), 'utf8')), sources);
  });
});

test('with the clipboard refused, the report is selected and copied by the browser\'s copy command', () =>
  withWorkbench(env, {}, async ({ page, context }) => {
    await loadDailyReport(page);
    await copyAndWait(page, COPIED);
    assert.equal(await notice(page).count(), 0);
    assert.equal(await page.evaluate(() => String(window.getSelection())), '', 'the selection is cleared again');

    await context.grantPermissions(['clipboard-read']);
    const clipboard = await readClipboard(page);
    // The browser's own copy of the selection, not our document.
    assert.ok(!clipboard['text/html'].startsWith('<!DOCTYPE html>'));
    assert.match(clipboard['text/html'], /每日外呼表现/);
    for (const line of ['2025/11/3', '张伟、李娜、赵磊']) assert.ok(clipboard['text/plain'].includes(line), line);
  }));

test('with the clipboard and the copy command refused, the notice shows until a copy succeeds', () =>
  withWorkbench(
    env,
    // A browser that refuses the copy command as well.
    { prepare: (page) => page.addInitScript(() => { Document.prototype.execCommand = () => false; }) },
    async ({ page, context }) => {
      await loadDailyReport(page);
      await copyButton(page).click();
      await notice(page).filter({ hasText: REFUSED_NOTICE }).waitFor();
      assert.equal(await copyButton(page).textContent(), COPY);
      assert.equal(await reportElement(page).count(), 1, 'the report stays for a copy by hand');
      await keepScreenshot(page, 'copy-refused-notice');

      await context.grantPermissions(CLIPBOARD);
      await copyAndWait(page, COPIED);
      assert.equal(await notice(page).count(), 0);
      const clipboard = await readClipboard(page);
      assert.match(clipboard['text/html'], /^<!DOCTYPE html><html><head><meta charset="utf-8"><title>2025\/11\/3<\/title>/);
    },
  ));

// The page's clock is Playwright's: it runs as usual until the save, then
// stands still and moves only when the test moves it.
test('a save keeps its object URL for a minute after the click, then releases it; the file is complete', () =>
  withWorkbench(
    env,
    {
      prepare: async (page) => {
        await page.clock.install();
        await page.addInitScript(() => {
          const { createObjectURL, revokeObjectURL } = URL;
          window.objectUrls = { created: [], revoked: [] };
          URL.createObjectURL = (object) => {
            const url = createObjectURL(object);
            window.objectUrls.created.push(url);
            return url;
          };
          URL.revokeObjectURL = (url) => {
            window.objectUrls.revoked.push(url);
            revokeObjectURL(url);
          };
        });
      },
    },
    async ({ page }) => {
      await loadDailyReport(page);
      await page.clock.pauseAt(Date.now() + 1000);
      const saved = await downloadReport(page);
      assert.ok(saved.bytes.equals(cliDocument(dailyArgs(DAILY_DATE))), 'the saved file is the whole document');
      const urls = () => page.evaluate(() => window.objectUrls);
      const { created } = await urls();
      assert.equal(created.length, 1);
      for (const [ms, revoked] of [[0, []], [59_000, []], [1_000, created]]) {
        await page.clock.runFor(ms);
        assert.deepEqual((await urls()).revoked, revoked, `after another ${ms} ms`);
      }
    },
  ));

// ---- cells written to attack the page ---------------------------------------------------

// Each sets a flag and opens a dialog if it ever runs as markup.
const PAYLOADS = [
  '<img src=x onerror="window.__pwned=1;alert(1)">',
  '</td><script>window.__pwned=2;alert(2)</script>',
];
const HOSTILE_FILE_NAME = '<img src=x onerror="window.__pwned=3">.csv';
const csvField = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);

// A roster on which both payloads are names on shift, and an after-sales call
// list whose two remarks carry them.
function hostileFixtures() {
  const dir = scratchDir('hostile');
  const roster = path.join(dir, 'roster.csv');
  writeFileSync(roster, ['序号,姓名,岗位,11月3日', '1,张伟,回访专员,0900-1800',
    ...PAYLOADS.map((name, i) => `${i + 2},${csvField(name)},回访专员,0900-1800`)].join('\r\n'));
  const details = path.join(dir, 'after_sales_details.csv');
  const remarks = ['希望增设快充', '维修等太久'];
  let list = readFileSync(WEEKLY_KINDS.afterSales.details, 'utf8');
  remarks.forEach((remark, i) => { list = list.replace(remark, csvField(remark + PAYLOADS[i])); });
  writeFileSync(details, list);
  return { roster, details };
}

// show: loads the fixtures and shows the report, giving the texts of the
// command line's figures that carry the payloads; shownBeside: where else on
// the screen they stand as text.
const hostileCases = [
  {
    name: 'roster names',
    show: async (page, { roster }) => {
      await loadDailyReport(page, DAILY_DATE, { '--roster': roster });
      return cliJson(dailyArgs(DAILY_DATE, { '--roster': roster })).attendance.names;
    },
    shownBeside: async (page) =>
      assert.equal(await page.locator('.attendance-result small').textContent(), `张伟、${PAYLOADS.join('、')}`),
  },
  {
    name: 'after-sales remarks',
    show: async (page, { details }) => {
      // The statistics table goes in under a name that is a payload too.
      const stats = { name: HOSTILE_FILE_NAME, mimeType: 'text/csv', buffer: readFileSync(WEEKLY_KINDS.afterSales.stats) };
      await generateWeeklyReport(page, 'afterSales', { stats, details });
      const figures = cliJson(weeklyArgs('afterSales', { details }));
      return [...figures.complaints, ...figures.feedbackRows].map((row) => row.feedback);
    },
    shownBeside: (page) => page.locator('.file-copy').getByText(`${HOSTILE_FILE_NAME} · `).waitFor(),
  },
];

// Opens a document in a page of its own, without the served page's
// content-security policy, and tells whether anything in it ran.
async function openUnprotected(context, html) {
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await page.setContent(html, { waitUntil: 'load' });
  const ran = await page.evaluate(() => window.__pwned);
  const text = await page.locator('.feishu-report').textContent().catch(() => '');
  await page.close();
  return { ran, dialogs, text };
}

for (const c of hostileCases) {
  test(`hostile ${c.name} stay text in the preview, the clipboard and the saved file`, () =>
    withWorkbench(env, { permissions: CLIPBOARD }, async ({ page, context }) => {
      const fixtures = hostileFixtures();
      const texts = await c.show(page, fixtures);
      for (const payload of PAYLOADS) {
        assert.ok(texts.some((t) => t.includes(payload)), `the fixture carries ${payload} into the report`);
      }
      await keepScreenshot(page, `hostile-${c.name.replace(' ', '-')}`);

      const report = reportElement(page);
      const shownText = await report.textContent();
      for (const payload of PAYLOADS) assert.ok(shownText.includes(payload), `shown as text: ${payload}`);
      assert.equal(await report.locator('script, img:not([src^="data:image/png;base64,"])').count(), 0);
      await c.shownBeside(page);

      await copyAndWait(page, COPIED);
      const clipboard = await readClipboard(page);
      const saved = (await downloadReport(page)).bytes.toString('utf8');
      assert.equal(withOwnDoctype(clipboard['text/html']), saved);
      for (const payload of PAYLOADS) {
        assert.ok(clipboard['text/plain'].includes(payload), `plain text: ${payload}`);
        assert.ok(!saved.includes(payload), `escaped in the document: ${payload}`);
      }
      assert.equal(await page.evaluate(() => window.__pwned), undefined);

      // The document outside the page's policy, as a paste target or a saved
      // file opens it: still text. The same payload left unescaped does run.
      for (const html of [clipboard['text/html'], saved]) {
        const opened = await openUnprotected(context, html);
        assert.deepEqual([opened.ran, opened.dialogs], [undefined, []]);
        for (const payload of PAYLOADS) assert.ok(opened.text.includes(payload), payload);
      }
      const control = await openUnprotected(context, `<div class="feishu-report">${PAYLOADS[0]}</div>`);
      assert.deepEqual([control.ran, control.dialogs], [1, ['1']], 'an unescaped payload runs');
    }));
}
