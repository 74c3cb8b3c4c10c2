// The workbench's layout in Chromium against the served page: the two panels
// side by side above 900 px and stacked at 900 px or less, a printed report
// without the frame around it, and a long detail table laid out only where it
// is seen yet drawn as one table.
// Usage: node e2e/workbench_layout.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  chartsShown,
  cliJson,
  generateWeeklyReport,
  keepScreenshot,
  landmarks,
  loadFile,
  readClipboard,
  reportElement,
  scratchDir,
  switchTool,
  useServedPage,
  WEEKLY_KINDS,
  weeklyArgs,
  withWorkbench,
} from './workbench_page.mjs';

const env = useServedPage();

const widths = [
  { width: 901, columns: 2 },
  { width: 900, columns: 1 },
];

for (const { width, columns } of widths) {
  test(`${width} px wide: the panels stand in ${columns === 2 ? 'two columns' : 'one column'}`, () =>
    withWorkbench(env, { viewport: { width, height: 900 } }, async ({ page }) => {
      const [files, settings] = await Promise.all(
        ['.import-panel', '.settings-panel'].map((selector) => page.locator(selector).boundingBox()),
      );
      if (columns === 2) {
        assert.equal(settings.y, files.y, 'tops level');
        assert.ok(settings.x >= files.x + files.width, 'settings to the right of the files');
      } else {
        assert.equal(settings.x, files.x, 'left edges level');
        assert.equal(settings.width, files.width, 'same width');
        assert.ok(settings.y >= files.y + files.height, 'settings below the files');
      }
      await keepScreenshot(page, `layout-${width}px`);
    }));
}

test('printed, the report stands alone: no top bar, introduction, panels, dashboard, toolbar or footer', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await generateWeeklyReport(page, 'delivery');
    await page.emulateMedia({ media: 'print' });
    for (const hidden of ['.topbar', '.hero', '.import-panel', '.settings-panel', '.dashboard', '.report-toolbar', 'footer']) {
      assert.equal(await page.locator(hidden).isHidden(), true, `${hidden} is not printed`);
    }
    assert.equal(await reportElement(page).isVisible(), true);
    assert.equal(await page.locator('.report-nav').isVisible(), true);
    const frame = await page.locator('#report-preview').evaluate((shell) => {
      const style = getComputedStyle(shell);
      return [style.borderTopWidth, style.boxShadow, style.marginTop];
    });
    assert.deepEqual(frame, ['0px', 'none', '0px']);
    await keepScreenshot(page, 'print-delivery-report');

    await page.emulateMedia({ media: 'screen' });
    assert.equal(await page.locator('.topbar').isVisible(), true);
  }));

test('the workbench sits in a main landmark between the top bar, the navigation and the footer; its parts are named regions', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await generateWeeklyReport(page, 'delivery');
    const { title } = cliJson(weeklyArgs('delivery'));
    const dashboard = await page.locator('.dashboard').getAttribute('aria-label');
    const hero = (await page.locator('.hero h1').innerText()).replace('\n', ' ');
    assert.deepEqual(await landmarks(page), {
      top: ['banner', 'navigation "报告类型"', 'main', 'contentinfo'],
      regions: [hero, '导入本次数据', '设置周报范围', dashboard, `飞书粘贴预览 ${title}`],
    });
    // Nothing of the frame moved into the main landmark or out of it.
    const inMain = await page.evaluate(() => [...document.querySelector('main').children].map((e) => e.className));
    assert.deepEqual(inMain, ['hero shell', 'workspace shell', 'dashboard shell', 'report-shell shell', 'hidden-canvas', 'hidden-canvas']);
  }));

// The delivery call list with its complaint (the first row) called `copies`
// times more, each with an order number and VIN of its own.
function manyComplaints(copies) {
  const [header, complaint, ...rest] = readFileSync(WEEKLY_KINDS.delivery.details, 'utf8').trimEnd().split('\n');
  const more = Array.from({ length: copies }, (_, i) => complaint.replace(/^[^,]*,/, `${9000 + i},`).replace(',VIN0,', `,VINC${i},`));
  const file = path.join(scratchDir('layout'), 'many_complaints.csv');
  writeFileSync(file, `${[header, complaint, ...more, ...rest].join('\n')}\n`);
  return file;
}

// The delivery week with 71 complaints generated: the block of the
// complaints' table.
async function showManyComplaints(page) {
  const k = WEEKLY_KINDS.delivery;
  await switchTool(page, k.tool);
  await loadFile(page, k.statsTitle, k.stats);
  await loadFile(page, k.detailsTitle, manyComplaints(70));
  await page.locator('.generate-button').click();
  await chartsShown(page, k.charts);
  return reportElement(page).locator('.table-scroll').filter({ has: page.locator('.detail-table') }).first();
}

// The rows of each table body in `block`: the table's, then each part's.
const rowsIn = (block) => block.evaluate((b) => [...b.querySelectorAll('tbody')].map((body) => body.rows.length));

test('a long detail table is laid out only where it is seen, and is drawn as the whole table would be', () =>
  withWorkbench(env, {}, async ({ page }) => {
    const complaints = await showManyComplaints(page);
    assert.deepEqual(await rowsIn(complaints), [20, 20, 20, 11], 'the first 20 rows in the table, the others in parts of 20');
    // With the table at the top of the window, its first rows are laid out
    // and its last part is not (the browser decides at a rendering step).
    await complaints.evaluate((block) => block.scrollIntoView({ block: 'start', behavior: 'instant' }));
    await page.waitForFunction(() => {
      const block = document.querySelector('.table-scroll:has(.detail-rows)');
      const parts = block.querySelectorAll('.detail-rows');
      const seen = (element) => element.checkVisibility({ contentVisibilityAuto: true });
      return seen(block.querySelector(':scope > table')) && !seen(parts[parts.length - 1].firstElementChild);
    }, null, { timeout: 10_000 });

    // Laid out whole, as a copy lays it out: the same pixels as the rows in one table.
    await page.locator('.report-shell').evaluate((shell) => shell.classList.add('is-copying'));
    const split = await complaints.screenshot();
    await complaints.evaluate((block) => {
      const table = block.querySelector(':scope > table');
      for (const part of [...block.querySelectorAll('.detail-rows')]) {
        table.tBodies[0].append(...part.querySelector('tbody').rows);
        part.remove();
      }
    });
    assert.deepEqual(await rowsIn(complaints), [71]);
    assert.ok(split.equals(await complaints.screenshot()), 'the parts look as the whole table');
  }));

test('a copy by the browser\'s copy command takes a long table whole, and its parts come back after', () =>
  withWorkbench(env, {}, async ({ page, context }) => {
    const complaints = await showManyComplaints(page);
    assert.deepEqual(await rowsIn(complaints), [20, 20, 20, 11]);

    // No clipboard permission: the page selects the report and copies it.
    await page.locator('.toolbar-actions .button-primary').click();
    await page.locator('.toolbar-actions .button-primary').filter({ hasText: '已复制，去飞书粘贴' }).waitFor();
    await context.grantPermissions(['clipboard-read']);
    const copied = (await readClipboard(page))['text/html'];
    const copiedTables = await page.evaluate((html) => {
      const copy = new DOMParser().parseFromString(html, 'text/html');
      return [...copy.querySelectorAll('table.detail-table')].map((table) => table.tBodies[0]?.rows.length ?? 0);
    }, copied);
    const shownTables = await reportElement(page).locator('.table-scroll > table.detail-table').count();
    assert.equal(copiedTables.length, shownTables, `one copied table for each of the report's (${copiedTables.join(', ')} rows)`);
    assert.ok(copiedTables.includes(71), `the complaints' 71 rows in one table (${copiedTables.join(', ')} rows)`);
    assert.deepEqual(await rowsIn(complaints), [20, 20, 20, 11], 'the table is shown in parts again');
  }));
