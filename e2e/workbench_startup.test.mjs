// The workbench page starting in Chromium against the served page: the daily
// tool with empty slots, and a message instead of a blank page when the core's
// WebAssembly module cannot be loaded.
// Usage: node e2e/workbench_startup.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { keepScreenshot, openWorkbench, useServedPage, withWorkbench } from './workbench_page.mjs';

const env = useServedPage();

test('the page opens on the daily tool: six empty slots and the empty state', () =>
  withWorkbench(env, {}, async ({ page }) => {
    assert.equal(await page.locator('.report-nav .is-active').textContent(), '01回访日报');
    const cards = await page.locator('.file-card').evaluateAll((all) =>
      all.map((card) => [card.querySelector('strong').textContent, card.querySelector('button').textContent]));
    assert.deepEqual(cards.map(([, button]) => button), Array(6).fill('选择文件'));
    assert.equal(cards[0][0], '满意度回访班表');
    assert.equal(await page.locator('.empty-preview h2').textContent(), '等待班表和日期');
    assert.equal(await page.locator('.attendance-result strong').textContent(), '—');
    await keepScreenshot(page, 'start-daily-empty');
  }));

test('a module that cannot be loaded leaves a message, not a blank page', async () => {
  const { context, page, problems } = await openWorkbench(env, {
    prepare: (p) => p.route('**/*.wasm', (route) => route.abort()),
  });
  try {
    const alert = page.getByRole('alert');
    await alert.waitFor();
    assert.equal(await alert.textContent(), '计算模块加载失败，请刷新页面重试。');
    assert.equal(await page.locator('.file-card').count(), 0);
    // The failed request is the only complaint.
    assert.ok(problems.length > 0 && problems.every((p) => p.startsWith('console error: Failed to load resource')), problems);
    await keepScreenshot(page, 'start-module-failed');
  } finally {
    await context.close();
  }
});
