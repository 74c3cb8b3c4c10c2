// The workbench's layout in Chromium against the served page: the two panels
// side by side above 900 px and stacked at 900 px or less, and a printed
// report without the frame around it.
// Usage: node e2e/workbench_layout.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  cliJson,
  generateWeeklyReport,
  keepScreenshot,
  landmarks,
  reportElement,
  useServedPage,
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
