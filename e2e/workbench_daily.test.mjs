// The daily tool in Chromium against the served page: the six files in any
// order (one of them dropped onto its card) and a date give the report of
// `corvana-report daily` for the same files, figure for figure and, saved,
// byte for byte; a date the roster lacks and a refused file leave the page as
// the core says.
// Usage: node e2e/workbench_daily.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import {
  alertText,
  cliDocument,
  cliJson,
  cliRefusal,
  DAILY_DATE,
  DAILY_DIR,
  DAILY_SLOTS,
  dailyArgs,
  downloadReport,
  dropFile,
  keepScreenshot,
  loadDailyReport,
  loadFile,
  reportElement,
  reportTables,
  slotCard,
  useServedPage,
  withWorkbench,
} from './workbench_page.mjs';

const env = useServedPage();
const fixture = (slot) => path.join(DAILY_DIR, slot.file);

// The row of a table whose first cell is `label`.
function rowOf(table, label) {
  const row = table.find((cells) => cells[0] === label);
  assert.ok(row, `a row ${label}`);
  return row;
}
const callCells = ({ outbound, connected, connectionRate }) => [String(outbound), String(connected), `${connectionRate}%`];

test('six files in a shuffled order and a date show the command line\'s figures and save its document', () =>
  withWorkbench(env, {}, async ({ page }) => {
    // The roster is dropped onto its card, the call lists are picked.
    const order = [3, 5, 1, 0, 4, 2];
    for (const i of order) {
      const slot = DAILY_SLOTS[i];
      if (slot.option === '--roster') await dropFile(page, slot.title, fixture(slot));
      else await loadFile(page, slot.title, fixture(slot));
    }
    await keepScreenshot(page, 'daily-files-loaded');
    await page.getByLabel('日报日期', { exact: true }).fill(DAILY_DATE);
    await reportElement(page).waitFor();
    await keepScreenshot(page, 'daily-report');

    // Each card shows its file and the row count that `corvana-report table` reads.
    for (const slot of DAILY_SLOTS) {
      const { fileName, rowCount } = cliJson(['table', fixture(slot)]);
      await assert.doesNotReject(slotCard(page, slot.title).getByText(`${fileName} · ${rowCount}行`).waitFor());
    }

    const figures = cliJson(dailyArgs(DAILY_DATE));
    const { attendance } = figures;
    const box = page.locator('.attendance-result.is-ready');
    assert.equal(await box.locator('strong').textContent(), `${attendance.count}人在班`);
    assert.equal(await box.locator('small').textContent(), attendance.names.join('、'));

    const [day, people, mtd] = await reportTables(page);
    const summary = rowOf(day, '当日在班人数：');
    assert.deepEqual([summary[1], summary[3]], [String(attendance.count), attendance.names.join('、')]);
    for (const line of figures.lines) {
      assert.deepEqual(rowOf(day, line.label).slice(1), callCells(line.daily), `${line.label}, the day`);
      assert.deepEqual(rowOf(mtd, line.label).slice(1), callCells(line.mtd), `${line.label}, month to date`);
    }
    assert.deepEqual(rowOf(day, '合计').slice(1), callCells(figures.dayTotal));
    assert.deepEqual(rowOf(day, '人均').slice(1), callCells(figures.dayAverage));
    assert.deepEqual(rowOf(mtd, '合计').slice(1), callCells(figures.mtdTotal));
    assert.deepEqual(rowOf(mtd, '人均').slice(1), callCells(figures.mtdAverage));
    // Per person: each line's outbound and connected calls, then the person's totals.
    for (const [i, name] of figures.rosterNames.entries()) {
      const cells = figures.lines.flatMap((line) => [line.people[i].outbound, line.people[i].connected]);
      const total = (k) => figures.lines.reduce((sum, line) => sum + line.people[i][k], 0);
      assert.deepEqual(rowOf(people, name).slice(1), [...cells, total('outbound'), total('connected')].map(String), name);
    }

    const saved = await downloadReport(page);
    assert.equal(saved.name, '2025-11-3.html');
    assert.ok(saved.bytes.equals(cliDocument(dailyArgs(DAILY_DATE))), 'the saved file is the command line\'s document');
  }));

test('a date the roster lacks hides the report and names the missing column; a known date brings it back', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await loadDailyReport(page);
    const shown = await reportElement(page).innerHTML();

    const missing = '2025-11-05';
    const message = cliRefusal(dailyArgs(missing));
    assert.equal(message, '班表中未找到11月5日');
    await page.getByLabel('日报日期', { exact: true }).fill(missing);
    await page.locator('.attendance-result small').filter({ hasText: message }).waitFor();
    assert.equal(await page.locator('#report-preview').count(), 0);
    assert.equal(await page.locator('.empty-preview').count(), 1);
    assert.equal(await page.locator('.attendance-result strong').textContent(), '—');
    assert.equal(await alertText(page).count(), 0);
    await keepScreenshot(page, 'daily-date-not-on-roster');

    await page.getByLabel('日报日期', { exact: true }).fill(DAILY_DATE);
    await reportElement(page).waitFor();
    assert.equal(await reportElement(page).innerHTML(), shown);
  }));

// A refused file: the message is the command line's for the same file in
// that place, and the slot, the figures and the report stay as they were.
const refusedFiles = [
  { name: 'a call list in the roster slot', slot: 0, file: 'delivery.csv' },
  { name: 'the roster in the delivery slot', slot: 1, file: 'roster.csv' },
  { name: 'the low-score list in the fault-repair slot', slot: 5, file: 'low_score.csv' },
];

test('a refused file shows its message and its slot keeps the table it held', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await loadDailyReport(page);
    const shown = await reportElement(page).innerHTML();
    for (const c of refusedFiles) {
      const slot = DAILY_SLOTS[c.slot];
      const file = path.join(DAILY_DIR, c.file);
      const refusal = cliRefusal(dailyArgs(DAILY_DATE, { [slot.option]: file }));
      await loadFile(page, slot.title, file, { refusal });
      assert.equal(await alertText(page).textContent(), refusal, c.name);
      const { rowCount } = cliJson(['table', fixture(slot)]);
      await assert.doesNotReject(slotCard(page, slot.title).getByText(`${slot.file} · ${rowCount}行`).waitFor(), c.name);
      assert.equal(await reportElement(page).innerHTML(), shown, c.name);
      if (c.slot === 0) await keepScreenshot(page, 'daily-refused-file');
    }
    // The next load clears the message.
    await loadFile(page, DAILY_SLOTS[1].title, fixture(DAILY_SLOTS[1]));
    assert.equal(await alertText(page).count(), 0);
  }));

test('a file dropped beside the cards is refused by the page, not opened by the browser', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await loadFile(page, DAILY_SLOTS[0].title, fixture(DAILY_SLOTS[0]));
    // Left alone, a drop outside every card would make the browser open the
    // file in place of the page; the page cancels both events of such a drop.
    const outcome = await page.locator('.hero').evaluate((hero) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['姓名\n'], 'stray.csv', { type: 'text/csv' }));
      const send = (type) => {
        const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer });
        hero.dispatchEvent(event);
        return event.defaultPrevented;
      };
      return { dragover: send('dragover'), drop: send('drop') };
    });
    assert.deepEqual(outcome, { dragover: true, drop: true }, 'cancelled');
    // A card still takes the file dropped onto it.
    await dropFile(page, DAILY_SLOTS[1].title, fixture(DAILY_SLOTS[1]));
    assert.equal(await page.locator('.file-card.is-ready').count(), 2);
    assert.equal(await alertText(page).count(), 0);
  }));
