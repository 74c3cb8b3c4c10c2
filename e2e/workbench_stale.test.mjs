// A daily file that is still being read when the user switches to a weekly
// tool, and whose reading ends there: back in the daily tool the report of the
// six files appears at once, as `corvana-report daily` writes it, and no
// weekly card looked busy meanwhile. The page reads the long call list only
// when the test lets it, so the switch always falls within the read.
// Usage: node e2e/workbench_stale.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  cliDocument,
  DAILY_DATE,
  DAILY_DIR,
  DAILY_SLOTS,
  dailyArgs,
  downloadReport,
  holdFileReads,
  keepScreenshot,
  loadFile,
  reportElement,
  scratchDir,
  slotCard,
  useServedPage,
  withWorkbench,
  waitUntil,
} from './workbench_page.mjs';

const env = useServedPage();
const LONG_NAME = 'long.csv';
const FILLER_ROWS = 200000;

// The fault-repair fixture followed by many calls of other months, with a
// connected call on the report date every thousand rows: a list long enough
// to take a while, with figures of its own.
function longCallList() {
  const fixture = readFileSync(path.join(DAILY_DIR, DAILY_SLOTS[5].file), 'utf8').trimEnd();
  const rows = [fixture];
  for (let i = 0; i < FILLER_ROWS; ++i) {
    const onDate = i % 1000 === 0;
    const day = onDate ? `${DAILY_DATE} 11:00:00` : '2025-09-15 11:00:00';
    rows.push(`FR-${i},LVIN${String(i).padStart(13, '0')},异响,李娜,${day},接通并成功回访,,,,,${day}`);
  }
  const file = path.join(scratchDir('stale'), LONG_NAME);
  writeFileSync(file, `${rows.join('\n')}\n`);
  return file;
}

test('a daily file read while a weekly tool is shown gives the report on the way back', () => {
  let held;
  return withWorkbench(env, { prepare: async (page) => { held = await holdFileReads(page, LONG_NAME); } }, async ({ page }) => {
    const longList = longCallList();
    for (const slot of DAILY_SLOTS.slice(0, 5)) await loadFile(page, slot.title, path.join(DAILY_DIR, slot.file));
    await page.getByLabel('日报日期', { exact: true }).fill(DAILY_DATE);
    await page.getByText('已识别当日班次').waitFor();

    const fifth = slotCard(page, DAILY_SLOTS[5].title);
    await fifth.locator('input[type="file"]').setInputFiles(longList);
    await fifth.and(page.locator('[aria-busy="true"]')).waitFor();
    assert.ok(await held.waiting() > 0, 'the page is reading the long list');

    await page.getByRole('button', { name: '交付周报' }).click();
    await page.getByText('交付数据统计表', { exact: true }).waitFor();
    await held.release();
    await waitUntil('the long list\'s last byte to reach its reader', () => held.delivered());
    // The load finishes in the same task as its last chunk: two frames later
    // the core has the list, still in the weekly tool.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await page.locator('.file-card[aria-busy]').count(), 0, 'no weekly card looks busy');
    assert.equal(await reportElement(page).count(), 0);

    await page.getByRole('button', { name: '回访日报' }).click();
    await page.getByText('选择日报日期').waitFor();
    // The load ended while the weekly tool was shown: the card is done at once.
    assert.equal(await fifth.getAttribute('aria-busy'), null);
    await reportElement(page).waitFor();
    await fifth.getByText(`${LONG_NAME} · ${(FILLER_ROWS + 2).toLocaleString('en-US')}行`).waitFor();
    await keepScreenshot(page, 'workbench-stale-daily');
    const saved = await downloadReport(page);
    const expected = cliDocument(dailyArgs(DAILY_DATE, { '--fault-repair': longList }));
    assert.ok(saved.bytes.equals(expected), 'the report of the six files, as the command line writes it');
  });
});
