// The two weekly tools in Chromium against the served page: the second table
// proposes the week of `corvana-report weekly`, generating shows its dashboard
// and its document with the charts drawn on the page's canvas, a failed
// generation keeps the report shown and a file load removes it. The charts the
// page draws are compared with those the command line renders natively.
// Usage: node e2e/workbench_weekly.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import {
  alertText,
  chartsShown,
  cliDocument,
  cliJson,
  cliRefusal,
  downloadReport,
  generateWeeklyReport,
  keepScreenshot,
  loadFile,
  reportElement,
  slotCard,
  switchTool,
  useServedPage,
  WEEKLY_KINDS,
  weeklyArgs,
  withWorkbench,
} from './workbench_page.mjs';

const env = useServedPage();

const imageSources = (page) => reportElement(page).locator('img').evaluateAll((images) => images.map((i) => i.src));
const withoutImageData = (html) => html.replace(/<img src="data:image\/png;base64,[^"]*"/g, '<img src=""');

// The dashboard's cards as { label: { figure, note, alert } }.
async function dashboardCards(page) {
  const cards = await page.locator('.dashboard .metric-grid > div').evaluateAll((divs) =>
    divs.map((d) => ({ alert: d.classList.contains('metric-alert'), texts: [...d.children].map((c) => c.textContent) })));
  return Object.fromEntries(cards.map(({ alert, texts: [label, figure, note] }) => [label, { figure, note, alert }]));
}
// A figure as the dashboard writes it: thousands grouped with commas.
const grouped = (n) => n.toLocaleString('en-US', { maximumFractionDigits: 20 });

for (const kind of Object.keys(WEEKLY_KINDS)) {
  const k = WEEKLY_KINDS[kind];

  test(`${kind}: the second table proposes the week; generating shows the dashboard and the document with its charts`, () =>
    withWorkbench(env, {}, async ({ page }) => {
      const figures = cliJson(weeklyArgs(kind));
      await switchTool(page, k.tool);
      await loadFile(page, k.detailsTitle, k.details);
      assert.deepEqual([await page.getByLabel('开始日期').inputValue(), await page.getByLabel('结束日期').inputValue()],
                       ['', '']);
      assert.equal(await page.locator('.generate-button').isDisabled(), true);
      await loadFile(page, k.statsTitle, k.stats);
      assert.deepEqual([await page.getByLabel('开始日期').inputValue(), await page.getByLabel('结束日期').inputValue()],
                       [figures.startDate, figures.endDate]);

      await page.locator('.generate-button').click();
      await chartsShown(page, k.charts);
      // The page scrolls to the report, which comes to rest below the sticky top bar.
      await page.waitForFunction(() => {
        const preview = document.getElementById('report-preview');
        const top = preview.getBoundingClientRect().top;
        const resting = parseFloat(getComputedStyle(preview).scrollMarginTop);
        return Math.abs(top - resting) < 1 && top >= document.querySelector('.topbar').getBoundingClientRect().bottom;
      });
      await keepScreenshot(page, `weekly-${kind}-report`);

      assert.equal(await page.locator('.report-toolbar h2').textContent(), figures.title);
      const cards = await dashboardCards(page);
      const third = kind === 'delivery' ? ['4-5分', figures.positiveCount] : ['问题反馈', figures.feedbackCount];
      assert.deepEqual(Object.keys(cards), ['外呼量', '接通量', third[0], '投诉量']);
      assert.equal(cards['外呼量'].figure, grouped(figures.outbound));
      assert.equal(cards['接通量'].figure, grouped(figures.connected));
      assert.equal(cards['接通量'].note, `接通率 ${figures.connectionRate}%`);
      assert.equal(cards[third[0]].figure, grouped(third[1]));
      assert.equal(cards['投诉量'].figure, grouped(figures.complaintCount));
      assert.equal(cards['投诉量'].alert, figures.complaintCount !== 0);

      // The charts: PNG images the browser decodes, at the drawing's size.
      const sources = await imageSources(page);
      assert.equal(sources.length, k.charts);
      const sizes = await reportElement(page).locator('img').evaluateAll((images) =>
        images.map((i) => [i.naturalWidth, i.naturalHeight]));
      assert.deepEqual(sizes, [[1800, 940], [1520, 880]].slice(0, k.charts));
      for (const src of sources) assert.match(src, /^data:image\/png;base64,[A-Za-z0-9+/]+=*$/);

      // The saved document is the command line's but for the chart pictures,
      // which the page draws on its canvas.
      const saved = await downloadReport(page);
      assert.equal(saved.name, `${figures.title.replaceAll('/', '-')}.html`);
      const cli = cliDocument(weeklyArgs(kind)).toString('utf8');
      const text = saved.bytes.toString('utf8');
      assert.equal(withoutImageData(text), withoutImageData(cli));
      assert.deepEqual([...text.matchAll(/<img src="([^"]*)"/g)].map((m) => m[1]), sources);
    }));

  test(`${kind}: a failed generation keeps the report shown; a file load, refused or not, removes it`, () =>
    withWorkbench(env, {}, async ({ page }) => {
      await generateWeeklyReport(page, kind);
      const { startDate } = cliJson(weeklyArgs(kind));
      const shown = await reportElement(page).innerHTML();

      // An end date before the start date.
      const dayBefore = new Date(Date.parse(`${startDate}T00:00:00Z`) - 86400000).toISOString().slice(0, 10);
      const refusal = cliRefusal(weeklyArgs(kind, { start: startDate, end: dayBefore }));
      await page.getByLabel('结束日期').fill(dayBefore);
      await page.locator('.generate-button').click();
      await alertText(page).filter({ hasText: refusal }).waitFor();
      assert.equal(await reportElement(page).innerHTML(), shown);
      assert.equal(await page.locator('.dashboard').count(), 1);
      await keepScreenshot(page, `weekly-${kind}-failed-generation`);

      // The statistics table in the call-list slot: refused, and the report is gone.
      const wrong = cliRefusal(weeklyArgs(kind, { details: k.stats }));
      await loadFile(page, k.detailsTitle, k.stats, { refusal: wrong });
      assert.equal(await page.locator('#report-preview').count(), 0);
      assert.equal(await page.locator('.dashboard').count(), 0);
      assert.equal(await page.locator('.empty-preview').count(), 1);
      await assert.doesNotReject(slotCard(page, k.detailsTitle).locator('.file-copy').getByText(`${path.basename(k.details)} · `).waitFor());
      await keepScreenshot(page, `weekly-${kind}-refused-file`);

      // Generated again, then the same call list loaded again: gone as well.
      await loadFile(page, k.detailsTitle, k.details);
      await page.locator('.generate-button').click();
      await reportElement(page).waitFor();
      await loadFile(page, k.detailsTitle, k.details);
      // The card showed this file before the load as well: the report's going
      // is what tells that the load has been answered.
      await page.locator('#report-preview').waitFor({ state: 'detached' });
      assert.equal(await page.locator('.dashboard').count(), 0);
      assert.equal(await alertText(page).count(), 0);
    }));
}

test('delivery: typing a model name leaves the shown report\'s elements as they are; generating again replaces ' +
     'the blocks that changed', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await generateWeeklyReport(page, 'delivery');
    const shown = await reportElement(page).innerHTML();
    // Marks on the report and on its block that names the model: any new
    // markup would take them away.
    const modelBlock = reportElement(page).locator('.report-paragraph').filter({ hasText: '汐衡RQ6' });
    await reportElement(page).evaluate((report) => { report.markedWhenShown = true; });
    await modelBlock.evaluate((block) => { block.markedWhenShown = true; });
    const field = page.getByLabel('新车型名称');
    await field.fill('');
    await field.pressSequentially('QX5');
    // The keystrokes' snapshots rendered and painted.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    assert.equal(await field.inputValue(), 'QX5');
    assert.equal(await reportElement(page).evaluate((report) => report.markedWhenShown), true);
    assert.equal(await modelBlock.evaluate((block) => block.markedWhenShown), true);
    assert.equal(await reportElement(page).innerHTML(), shown);

    await page.locator('.generate-button').click();
    await reportElement(page).filter({ hasText: '汐衡QX5' }).waitFor();
    await chartsShown(page, WEEKLY_KINDS.delivery.charts);
    const changed = reportElement(page).locator('.report-paragraph').filter({ hasText: '汐衡QX5' });
    assert.equal(await changed.evaluate((block) => block.markedWhenShown), undefined);
    // The report shows the new markup as if it had been put in whole.
    const parsedAgain = await reportElement(page).evaluate((report) => {
      const fresh = document.createElement('div');
      fresh.innerHTML = report.outerHTML;
      return fresh.firstElementChild.isEqualNode(report);
    });
    assert.equal(parsedAgain, true);
  }));

// The pictures drawn and encoded in the chart workers against those of the
// page's own canvas, the road where the page has no workers: the same bytes,
// so the saved documents are the same too.
test('delivery: the pictures drawn in workers are the page canvas\'s, byte for byte', async () => {
  const saved = [];
  const noWorkers = (page) => page.addInitScript(() => { delete window.Worker; });
  for (const prepare of [undefined, noWorkers]) {
    await withWorkbench(env, { prepare }, async ({ page }) => {
      await generateWeeklyReport(page, 'delivery');
      const workers = page.workers().map((worker) => path.basename(new URL(worker.url()).pathname).replace(/-.*/, ''));
      assert.deepEqual(workers.sort(), prepare ? [] : ['chart_worker', 'workbench_worker']);
      saved.push((await downloadReport(page)).bytes);
    });
  }
  assert.ok(saved[0].equals(saved[1]), 'the same document with and without workers');
});

// The core's chart drawing replayed on the page's canvas against the same
// drawing rendered natively with cairo (the PNG that the command line embeds).
// Both come from the same operations, so they may differ only where the two
// rasterisers smooth edges and glyphs differently. Measured on Debian 12 with
// fonts-noto-cjk: about 0.02 % of the bar chart's pixels and 0.3 % of the pie
// chart's differ by more than 32 levels in some channel.
const CHANNEL_THRESHOLD = 32;
const DIFFERING_PIXELS_BOUND = 0.01;

test('delivery: the charts drawn on the page match the natively rendered ones', () =>
  withWorkbench(env, {}, async ({ page }) => {
    await generateWeeklyReport(page, 'delivery');
    const drawn = await imageSources(page);
    const rendered = [...cliDocument(weeklyArgs('delivery')).toString('utf8').matchAll(/<img src="([^"]*)"/g)]
      .map((m) => m[1]);
    assert.equal(rendered.length, 2);
    for (const [i, name] of ['bar', 'pie'].entries()) {
      const result = await page.evaluate(
        async ([a, b, threshold]) => {
          const decode = (src) => new Promise((resolve, reject) => {
            const image = new Image();
            image.onload = () => resolve(image);
            image.onerror = () => reject(new Error('not an image'));
            image.src = src;
          });
          const pixels = (image) => {
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth;
            canvas.height = image.naturalHeight;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            return context.getImageData(0, 0, canvas.width, canvas.height).data;
          };
          const [ia, ib] = await Promise.all([decode(a), decode(b)]);
          const sizes = [[ia.naturalWidth, ia.naturalHeight], [ib.naturalWidth, ib.naturalHeight]];
          if (sizes[0].join() !== sizes[1].join()) return { sizes };
          const [pa, pb] = [pixels(ia), pixels(ib)];
          let differing = 0;
          let inked = 0;
          for (let p = 0; p < pa.length; p += 4) {
            let largest = 0;
            for (let c = 0; c < 4; c++) largest = Math.max(largest, Math.abs(pa[p + c] - pb[p + c]));
            if (largest > threshold) differing++;
            if (pb[p] < 200 || pb[p + 1] < 200 || pb[p + 2] < 200) inked++;
          }
          return { sizes, share: differing / (pa.length / 4), inked: inked / (pa.length / 4) };
        },
        [drawn[i], rendered[i], CHANNEL_THRESHOLD],
      );
      assert.deepEqual(result.sizes[0], result.sizes[1], `${name}: same size`);
      console.log(`${name} chart ${result.sizes[0].join('×')}: ${(100 * result.share).toFixed(3)} % of the pixels differ ` +
                  `by more than ${CHANNEL_THRESHOLD} levels (${(100 * result.inked).toFixed(1)} % of the native picture is drawn)`);
      assert.ok(result.inked > 0.02, `${name}: the native picture is not blank`);
      assert.ok(result.share < DIFFERING_PIXELS_BOUND, `${name}: ${result.share} of the pixels differ`);
    }
  }));
