// The workbench page starting in Chromium against the served page: the daily
// tool with empty slots, a message instead of a blank page when the core's
// WebAssembly module cannot be loaded, and the page's own session taking over
// from a worker that dies.
// Usage: node e2e/workbench_startup.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import {
  alertText,
  DAILY_DIR,
  DAILY_SLOTS,
  holdFileReads,
  keepScreenshot,
  loadFile,
  openWorkbench,
  slotCard,
  useServedPage,
  waitUntil,
  withWorkbench,
} from './workbench_page.mjs';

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

test('a workbench worker that dies fails the load it held with the failure text, and the page\'s own session answers after', async () => {
  const roster = DAILY_SLOTS[0];
  let held;
  const { context, page, problems } = await openWorkbench(env, {
    prepare: async (p) => { held = await holdFileReads(p, roster.file); },
  });
  try {
    // The worker holds reads once the test's hold is in it: a file picked
    // before could be read at once on a loaded machine.
    const workbenchWorker = () => page.workers().find((w) => w.url().includes('workbench_worker'));
    await waitUntil('the workbench worker to hold file reads', async () =>
      Boolean(await workbenchWorker()?.evaluate(() => Boolean(globalThis.heldFileReads)).catch(() => false)));
    const card = slotCard(page, roster.title);
    await card.locator('input[type="file"]').setInputFiles(path.join(DAILY_DIR, roster.file));
    await waitUntil('the roster\'s read to start', async () => (await held.waiting()) > 0);
    const worker = workbenchWorker();
    assert.ok(worker, 'the workbench\'s session is in a worker');
    assert.equal(await worker.evaluate(() => globalThis.heldFileReads.waiting()), 1, 'the worker reads the roster');

    await worker.evaluate(() => void setTimeout(() => { throw new Error('the workbench worker stops'); }));
    await alertText(page).filter({ hasText: '处理失败，请重试' }).waitFor();
    await held.release();
    await loadFile(page, roster.title, path.join(DAILY_DIR, roster.file));
    assert.equal(await alertText(page).count(), 0);
    assert.ok(problems.length > 0 && problems.every((p) => /session failed|the workbench worker stops/.test(p)), problems);
  } finally {
    await context.close();
  }
});
