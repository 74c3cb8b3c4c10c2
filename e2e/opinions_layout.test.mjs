// The open-feedback screen's fixed parts and layout in Chromium: every fixed
// text, class and attribute of the frame, the panels and the empty state; the
// layout at 1440, 901, 900 and 390 px with results shown (a picture of each
// kept); its landmarks; a run's first results and its failure brought into
// view, and the results' head kept in view; and what a print leaves out.
// Usage: node e2e/opinions_layout.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  AFTER_SALES_HEADERS,
  afterSalesRows,
  alertText,
  cardOf,
  csvBytes,
  IDLE_BUTTON,
  importFile,
  keepOpinionScreenshot,
  processButton,
  runRewrite,
  scrollSettled,
  useOpinionPage,
  withOpinions,
} from './opinions_page.mjs';
import { landmarks } from './workbench_page.mjs';

const env = useOpinionPage({ through: 'browser' });

const NB_HYPHEN = '\u2011';
const FILE = {
  name: '售后回访_一个相当长的文件名_用来看看它在窄屏上如何折行_2025年11月第一周.csv',
  bytes: csvBytes(AFTER_SALES_HEADERS, afterSalesRows(6, (i) => (i === 1
    ? '维修后仍有异响，第二次到店才修好，前后等了两个多星期，中间没有人主动联系我说明进度，希望门店以后能主动告知维修进展。'
    : `第${i + 1}位用户：门店等待时间较长，希望改进。`))),
};
const PLAN = { rows: { 3: { action: 'review', confidence: 0.6, violations: ['需人工确认'] }, 4: { action: 'blank', rewrittenText: '' } } };

test('the frame, the panels and the empty state carry their fixed texts and attributes', () =>
  withOpinions(env, {}, async ({ page }) => {
    const fixed = await page.evaluate(() => {
      const text = (selector) => document.querySelector(selector)?.textContent;
      const link = document.querySelector('.topbar .desktop-download');
      const input = document.querySelector('.opinion-access input');
      const chooser = document.querySelector('.opinion-drop input[type="file"]');
      return {
        brand: [text('.brand-mark'), document.querySelector('.brand-mark').getAttribute('aria-hidden'), text('.brand-copy strong'), text('.brand-copy span')],
        download: [link.getAttribute('href'), link.hasAttribute('download'), link.hasAttribute('aria-label'), link.textContent],
        status: text('.topbar-status'),
        nav: [document.querySelector('nav').className, document.querySelector('nav').getAttribute('aria-label'),
              [...document.querySelectorAll('nav button')].map((b) => [b.textContent, b.className])],
        hero: [document.querySelector('.hero').className, text('.hero .eyebrow'), document.querySelector('.hero h1').innerHTML,
               text('.hero h1 + p'), [...document.querySelector('.hero-proof').children].map((e) => e.textContent)],
        workspace: [document.querySelector('.opinion-workspace').className,
                    [...document.querySelectorAll('.opinion-workspace > section')].map((s) => s.className)],
        importHeading: [...document.querySelectorAll('.opinion-import .panel-heading span, .opinion-import .panel-heading h2, .opinion-import .panel-heading p')].map((e) => e.textContent),
        drop: [document.querySelector('.opinion-drop').tagName, chooser.accept, chooser.multiple],
        access: [document.querySelector('.opinion-access').className, text('.opinion-access > span'), input.type, input.getAttribute('autocomplete'),
                 input.placeholder, input.name, input.id, input.value],
        process: [document.querySelector('.opinion-import button').className, text('.opinion-import button'), document.querySelector('.opinion-import button').disabled],
        privacy: text('.opinion-import .privacy-note'),
        rules: [...document.querySelectorAll('.opinion-rules .panel-heading span, .opinion-rules .panel-heading h2, .opinion-rules .panel-heading p')].map((e) => e.textContent)
          .concat([...document.querySelectorAll('.opinion-rules li')].map((li) => li.textContent)),
        empty: [document.querySelector('.empty-preview').className, text('.empty-orbit'), text('.empty-preview h2'), text('.empty-preview p'),
                [...document.querySelectorAll('.empty-preview li')].map((li) => li.textContent)],
        footer: text('footer'),
        alert: document.querySelectorAll('[role="alert"]').length,
      };
    });
    assert.deepEqual(fixed, {
      brand: ['访', 'true', '交付岚枢', '日报 · 周报 · 开放意见'],
      download: ['/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe', true, false, '↓下载桌面版Windows'],
      status: ' AI密钥仅存服务器',
      nav: ['report-nav shell', '功能类型', [['01回访日报', ''], ['02交付周报', ''], ['03售后周报', ''], ['04开放意见整理', 'is-active']]],
      hero: ['hero opinion-hero shell', 'AI QUALITY REVIEW', '保留用户原意，自动生成<br><em>修改后开放意见</em>',
             `按表头名称动态识别列，MiniMax${NB_HYPHEN}M3负责语义判断，代码负责硬规则复核；原始数据不覆盖，确认后再下载新CSV。`,
             [`MiniMax${NB_HYPHEN}M3`, '规则 + AI', '逐条可编辑、可排除']],
      workspace: ['opinion-workspace shell', ['panel opinion-import', 'panel opinion-rules']],
      importHeading: ['01', '导入售后CSV', '自动查找Q9原文和修改后开放意见，不依赖列位置'],
      drop: ['LABEL', '.csv,text/csv', false],
      access: ['field opinion-access', '处理访问码（如服务器已设置）', 'password', 'off', '未设置可留空', '', '', ''],
      process: ['button button-primary generate-button', '开始整理开放意见 →', true],
      privacy: '◎ 仅向MiniMax发送Q9、问题标签和流程标记，不发送VIN、订单号或工单号',
      rules: ['02', '固定质检口径', 'AI输出仍需通过代码硬校验', '1排除纯车辆、OTA、厂家建议', '2保留门店服务、维修质量和配件等待',
              '3删除客服过程与“用户表示”等套话', '4疑问句改建议，没有建议时谨慎补充', '5低置信度、超长或违规结果转人工复核'],
      empty: ['empty-preview shell', 'Q9', '等待CSV和AI处理', '处理结果不会立即覆盖原数据，可以逐条修改、接受或排除。',
              ['1 动态识别列', '2 规则与AI改写', '3 人工复核下载']],
      footer: '交付岚枢 · MiniMax语义整理 · 人工确认后写回CSV',
      alert: 0,
    });
    // The file input is there but not seen: 1 × 1 px, fully transparent.
    const chooser = await page.locator('.opinion-drop input[type="file"]').evaluate((input) => {
      const style = getComputedStyle(input);
      return [input.getBoundingClientRect().width, input.getBoundingClientRect().height, style.opacity];
    });
    assert.deepEqual(chooser, [1, 1, '0']);
    // Button 04 does nothing: the screen and what it holds stay.
    await page.getByLabel('处理访问码（如服务器已设置）').fill('x');
    await page.getByRole('button', { name: '开放意见整理' }).click();
    assert.equal(await page.getByLabel('处理访问码（如服务器已设置）').inputValue(), 'x');
    await keepOpinionScreenshot(page, 'opinions-start');
  }));

// What each width must show, measured on the page with results.
const WIDTHS = [
  { width: 1440, panels: 'side by side', head: 'row', columns: 2, tabs: 4 },
  { width: 901, panels: 'side by side', head: 'row', columns: 2, tabs: 4 },
  { width: 900, panels: 'stacked', head: 'stacked', columns: 1, tabs: 4 },
  { width: 390, panels: 'stacked', head: 'stacked', columns: 1, tabs: 2 },
];
for (const { width, panels, head, columns, tabs } of WIDTHS) {
  test(`${width} px wide: panels ${panels}, result head ${head === 'row' ? 'in a row' : 'stacked'}, ${columns} column(s) per card, tabs ${tabs} across`, () =>
    withOpinions(env, { plan: PLAN, viewport: { width, height: 900 } }, async ({ page }) => {
      await importFile(page, FILE);
      await runRewrite(page);
      await scrollSettled(page);
      // Boxes compared with each other are read in one go, so that a scroll
      // between two readings cannot move one of them.
      const boxes = (...selectors) => page.evaluate((all) => all.map((selector) => {
        const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
        return { x, y, width, height };
      }), selectors);
      const [left, right] = await boxes('.opinion-import', '.opinion-rules');
      if (panels === 'side by side') {
        assert.equal(left.y, right.y, 'tops level');
        assert.ok(right.x >= left.x + left.width, 'the rules to the right');
        assert.ok(right.width >= 300, 'the rules at least 300 px');
      } else {
        assert.equal(left.x, right.x);
        assert.ok(right.y >= left.y + left.height, 'the rules below');
      }
      const [texts, button] = await boxes('.opinion-result-head > div', '.opinion-result-head > .button');
      if (head === 'row') assert.ok(button.x > texts.x + texts.width, 'the button to the right');
      else assert.ok(button.y >= texts.y + texts.height && button.x === texts.x, 'the button below, at the left');
      const [q9, target] = await boxes('.opinion-columns > div:first-child', '.opinion-columns > div:last-child');
      assert.equal(q9.y === target.y ? 2 : 1, columns);
      const tabTops = await page.locator('.opinion-summary > button').evaluateAll((all) => all.map((b) => b.getBoundingClientRect().top));
      assert.equal(tabTops.filter((top) => top === tabTops[0]).length, tabs);
      // Nothing sticks out sideways but the navigation row, which scrolls.
      const overflow = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.equal(overflow[0], overflow[1], 'no sideways scrolling of the page');
      if (width <= 580) {
        const nav = await page.locator('.report-nav').evaluate((n) => [n.scrollWidth > n.clientWidth, getComputedStyle(n).overflowX]);
        assert.deepEqual(nav, [true, 'auto']);
        assert.equal(await page.locator('.topbar-status').isHidden(), true);
        assert.equal(await page.locator('.brand-copy span').isHidden(), true);
        const [headBox, buttonBox] = await boxes('.opinion-result-head', '.opinion-result-head > .button');
        assert.equal(Math.round(buttonBox.width), Math.round(headBox.width - 32), 'the download button full width');
        const label = await cardOf(page, 2).locator('.opinion-actions > label').boundingBox();
        const actions = await cardOf(page, 2).locator('.opinion-actions').boundingBox();
        assert.equal(Math.round(label.width), Math.round(actions.width), 'the tick box\'s label on a line of its own');
      }
      await keepOpinionScreenshot(page, `opinions-layout-${width}px`);
    }));
}

test('printed: no top bar, hero or footer; the navigation, the panels and the results stay', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await importFile(page, FILE);
    await runRewrite(page);
    await page.emulateMedia({ media: 'print' });
    for (const hidden of ['.topbar', '.hero', 'footer']) assert.equal(await page.locator(hidden).isHidden(), true, `${hidden} is not printed`);
    for (const shown of ['.report-nav', '.opinion-import', '.opinion-rules', '.opinion-results']) {
      assert.equal(await page.locator(shown).isVisible(), true, `${shown} is printed`);
    }
  }));

test('the screen sits in a main landmark between the top bar, the navigation and the footer; its parts are named regions', () =>
  withOpinions(env, { plan: PLAN }, async ({ page }) => {
    await importFile(page, FILE);
    await runRewrite(page);
    const hero = (await page.locator('.hero h1').innerText()).replace('\n', ' ');
    assert.deepEqual(await landmarks(page), {
      top: ['banner', 'navigation "功能类型"', 'main', 'contentinfo'],
      regions: [hero, '导入售后CSV', '固定质检口径', '逐条复核开放意见'],
    });
  }));

// At 1440 × 900 the panels fill the window, and what a run brings stands
// below them: the page scrolls it into view, clear of the top bar.
const FORTY = { name: '回访.csv', bytes: csvBytes(AFTER_SALES_HEADERS, afterSalesRows(40)) };
const cameIntoView = (page, selector) => page.waitForFunction((s) => {
  const box = document.querySelector(s)?.getBoundingClientRect();
  const bar = document.querySelector('.topbar').getBoundingClientRect().bottom;
  return box !== undefined && box.top >= bar - 1 && box.bottom <= window.innerHeight && box.height > 0;
}, selector, { timeout: 10_000 });

test('1440 × 900: a run\'s first results come into view while the next batch is still out', () =>
  withOpinions(env, { plan: { responses: [{}, { hold: true }] } }, async ({ page, service }) => {
    await importFile(page, FORTY);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await processButton(page).click();
    await cameIntoView(page, '.opinion-result-head');
    assert.equal(await page.locator('.opinion-item').count() > 0, true);
    service.release();
    await page.locator('.opinion-import .generate-button:not(:disabled)').filter({ hasText: IDLE_BUTTON }).waitFor();
  }));

test('1440 × 900: a failed run\'s message comes into view', () =>
  withOpinions(env, {
    plan: { responses: [{ status: 401, error: '访问码错误' }] },
    expectedConsole: [/the server responded with a status of 401/],
  }, async ({ page }) => {
    await importFile(page, FORTY);
    await processButton(page).click();
    await alertText(page).waitFor();
    await cameIntoView(page, '.opinion-import [role="alert"]');
  }));

test('1440 × 900: the results\' head (counts, filters, download) stays in view while the list scrolls', () =>
  withOpinions(env, {}, async ({ page }) => {
    await importFile(page, FORTY);
    await runRewrite(page);
    const headAt = () => page.evaluate(() => {
      const bar = document.querySelector('.topbar').getBoundingClientRect().bottom;
      const head = document.querySelector('.opinion-result-head').getBoundingClientRect();
      const tabs = document.querySelector('.opinion-summary').getBoundingClientRect();
      return { belowBar: Math.round(head.top - bar), tabsUnderHead: Math.round(tabs.top - head.bottom), tabsShown: tabs.bottom < window.innerHeight };
    });
    for (const down of [3000, 6000]) {
      await page.evaluate((y) => window.scrollTo({ top: y, behavior: 'instant' }), down);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.deepEqual(await headAt(), { belowBar: 0, tabsUnderHead: 0, tabsShown: true }, `scrolled to ${down}`);
      assert.equal(await page.locator('.opinion-result-head .button').isVisible(), true);
      // The head is what a press there reaches, not a card beneath it.
      const hit = await page.locator('.opinion-summary > button').first().evaluate((button) => {
        const box = button.getBoundingClientRect();
        return button.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
      });
      assert.equal(hit, true);
    }
  }));
