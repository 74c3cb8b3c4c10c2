// The update panel in Chromium against the served page: in a plain browser it
// never contacts anything; with a scripted stand-in for the desktop host's
// mark (a frozen `window.corvanaHost` of the host's shape, installed before the
// page's own scripts) it asks for the version, checks silently after 1.5 s,
// checks when asked, and downloads, installs and restarts, showing each step.
// Usage: node e2e/update_panel.test.mjs [corvana-report]
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { useServedPage, withWorkbench } from './workbench_page.mjs';

const env = useServedPage();
const ARTIFACT_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'e2e-artifacts');

const panel = (page) => page.locator('aside.desktop-update');

// What the panel shows: its classes, the bold status, the version line, and
// its one control (the button's label and state, or the bar's fill).
function shown(page) {
  return panel(page).evaluate((aside) => {
    const button = aside.querySelector('button');
    const fill = aside.querySelector('.desktop-update-progress span');
    return {
      className: aside.className,
      live: aside.getAttribute('aria-live'),
      status: aside.querySelector('strong').textContent,
      version: aside.querySelector('strong + span').textContent,
      button: button ? `${button.textContent}${button.disabled ? ' (disabled)' : ''}` : null,
      bar: fill ? fill.style.width : null,
    };
  });
}

const showsStatus = (page, status) => panel(page).locator('strong', { hasText: status }).waitFor();

// The host's mark with a scripted update facility: each call waits until the
// test settles it (window.fakeHost.settle), and is recorded with its options
// and the time it was made.
function installFakeHost(page) {
  return page.addInitScript(() => {
    const calls = [];
    const pending = [];
    const invoke = (operation, options, onEvent) =>
      new Promise((resolve, reject) => {
        calls.push({ operation, options: { ...options }, at: performance.now() });
        pending.push({ operation, resolve, reject, onEvent });
      });
    window.fakeHost = {
      calls: () => calls,
      waiting: (operation) => pending.some((p) => p.operation === operation),
      // Delivers `events` to the call's handler, then answers it with `value`,
      // or fails it when `value` is undefined.
      settle: (operation, value, events = []) => {
        const call = pending.splice(pending.findIndex((p) => p.operation === operation), 1)[0];
        for (const event of events) call.onEvent(event);
        if (value === undefined) call.reject(new Error('failed'));
        else call.resolve(value);
      },
      deliver: (operation, event) => pending.find((p) => p.operation === operation).onEvent(event),
    };
    Object.defineProperty(window, 'corvanaHost', {
      value: Object.freeze({ serverBaseUrl: 'http://127.0.0.1:9', invoke, deliver: () => {} }),
      enumerable: false, configurable: false, writable: false,
    });
  });
}

const hostCalls = (page) => page.evaluate(() => window.fakeHost.calls().map((c) => c.operation));
// Waits until the page has called the host's `operation` and waits for its answer.
const waitForCall = (page, operation) =>
  page.waitForFunction((op) => window.fakeHost.waiting(op), operation).catch((error) => {
    throw new Error(`the page did not call corvanaHost.invoke('${operation}'): ${error.message}`);
  });
const settle = (page, operation, value, events) =>
  page.evaluate(([op, v, e]) => window.fakeHost.settle(op, v, e), [operation, value, events]);
const UPDATE = { version: '1.2.0', currentVersion: '1.1.0', date: '2026-12-01T08:00:00Z', body: '修复', rawJson: {} };

// A hosted page whose version is answered and whose silent check is under way.
async function hostedUntilSilentCheck(page) {
  await waitForCall(page, 'version');
  await settle(page, 'version', '1.1.0');
  await panel(page).getByText('当前版本 v1.1.0').waitFor();
  await waitForCall(page, 'check');
}

test('in a browser: the card, a check that only says so, and the version stays 1.0.0', () =>
  withWorkbench(env, {}, async ({ page }) => {
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-idle', live: 'polite', status: '云更新已启用',
      version: '当前版本 v1.0.0', button: '检查更新', bar: null,
    });
    // Fixed to the lower right corner, 20 px from the right and 18 px from the bottom.
    const box = await panel(page).boundingBox();
    assert.equal(Math.round(box.x + box.width), 1440 - 20);
    assert.equal(Math.round(box.y + box.height), 900 - 18);
    assert.ok(box.width >= 260 && box.width <= 340, `width ${box.width}`);
    // It covers none of the workbench's controls in the first view.
    const covered = await page.evaluate(() => {
      const card = document.querySelector('aside.desktop-update').getBoundingClientRect();
      return [...document.querySelectorAll('#root button, #root input, #root select, #root a, #root label')]
        .filter((el) => !el.closest('aside.desktop-update'))
        .filter((el) => {
          const r = el.getBoundingClientRect();
          return r.width > 0 && r.right > card.left && r.left < card.right && r.bottom > card.top && r.top < card.bottom;
        })
        .map((el) => el.textContent.trim() || el.tagName);
    });
    assert.deepEqual(covered, []);
    mkdirSync(ARTIFACT_DIR, { recursive: true });
    await page.screenshot({ path: path.join(ARTIFACT_DIR, 'update-panel-browser.png') });
    await page.emulateMedia({ media: 'print' });
    assert.equal(await panel(page).isHidden(), true, 'the card is not printed');
    await page.emulateMedia({ media: 'screen' });

    await panel(page).getByRole('button', { name: '检查更新' }).click();
    await showsStatus(page, '浏览器预览不执行桌面更新');
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-current', live: 'polite', status: '浏览器预览不执行桌面更新',
      version: '当前版本 v1.0.0', button: '检查更新', bar: null,
    });
    // The panel stays across the tool switch.
    await page.getByRole('button', { name: /开放意见整理/ }).click();
    await page.locator('.opinion-hero, .opinion-workspace').first().waitFor();
    assert.equal((await shown(page)).status, '浏览器预览不执行桌面更新');
  }));

test('in the host: the version, then a silent check after 1.5 s whose failure leaves no trace', () =>
  withWorkbench(env, { prepare: installFakeHost }, async ({ page }) => {
    await hostedUntilSilentCheck(page);
    const calls = await page.evaluate(() => window.fakeHost.calls());
    const check = calls.find((c) => c.operation === 'check');
    assert.deepEqual(check.options, { timeoutMs: 15000 });
    assert.ok(check.at - calls[0].at >= 1500, `the silent check came ${check.at - calls[0].at} ms after the version`);
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-checking', live: 'polite', status: '正在检查更新…',
      version: '当前版本 v1.1.0', button: '检查中 (disabled)', bar: null,
    });
    await settle(page, 'check', undefined);
    await panel(page).locator('button', { hasText: '检查更新' }).waitFor();
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-idle', live: 'polite', status: '云更新已启用',
      version: '当前版本 v1.1.0', button: '检查更新', bar: null,
    });
  }));

test('in the host: no update, then a manual check that fails', () =>
  withWorkbench(env, { prepare: installFakeHost }, async ({ page }) => {
    await hostedUntilSilentCheck(page);
    await settle(page, 'check', null);
    await showsStatus(page, '当前已是最新版本');
    await panel(page).getByRole('button', { name: '检查更新' }).click();
    await waitForCall(page, 'check');
    await settle(page, 'check', undefined);
    await showsStatus(page, '暂时无法连接更新服务器');
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-error', live: 'polite', status: '暂时无法连接更新服务器',
      version: '当前版本 v1.1.0', button: '检查更新', bar: null,
    });
    assert.deepEqual(await hostCalls(page), ['version', 'check', 'check']);
  }));

test('in the host: an update found, downloaded with its progress, installed and restarted', () =>
  withWorkbench(env, { prepare: installFakeHost }, async ({ page }) => {
    await hostedUntilSilentCheck(page);
    await settle(page, 'check', UPDATE);
    await showsStatus(page, '发现新版本 1.2.0');
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-available', live: 'polite', status: '发现新版本 1.2.0',
      version: '当前版本 v1.1.0', button: '立即更新', bar: null,
    });
    await page.screenshot({ path: path.join(ARTIFACT_DIR, 'update-panel-available.png') });
    await panel(page).getByRole('button', { name: '立即更新' }).click();
    await waitForCall(page, 'downloadAndInstall');
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-downloading', live: 'polite', status: '正在下载 1.2.0…',
      version: '当前版本 v1.1.0', button: null, bar: '0%',
    });
    const deliver = (event) => page.evaluate((e) => window.fakeHost.deliver('downloadAndInstall', e), event);
    await deliver({ event: 'Started', contentLength: 1000 });
    await deliver({ event: 'Progress', chunkLength: 400 });
    await panel(page).getByText('当前版本 v1.1.0 · 40%').waitFor();
    assert.equal((await shown(page)).bar, '40%');
    // The bar's track is 72 px wide; its fill follows the percentage.
    await page.waitForFunction(() =>
      Math.abs(document.querySelector('.desktop-update-progress span').getBoundingClientRect().width - 72 * 0.4) < 0.1);
    await page.screenshot({ path: path.join(ARTIFACT_DIR, 'update-panel-downloading.png') });
    await deliver({ event: 'Progress', chunkLength: 700 });
    await panel(page).getByText('当前版本 v1.1.0 · 100%').waitFor();
    assert.equal((await shown(page)).bar, '100%');
    await deliver({ event: 'Finished' });
    await showsStatus(page, '更新已下载，正在重启安装…');
    assert.deepEqual(await hostCalls(page), ['version', 'check', 'downloadAndInstall']);
    await settle(page, 'downloadAndInstall', null);
    await waitForCall(page, 'restart');
    assert.deepEqual(await hostCalls(page), ['version', 'check', 'downloadAndInstall', 'restart']);
  }));

test('in the host: a failing install offers only the check again', () =>
  withWorkbench(env, { prepare: installFakeHost }, async ({ page }) => {
    await hostedUntilSilentCheck(page);
    await settle(page, 'check', UPDATE);
    await panel(page).getByRole('button', { name: '立即更新' }).click();
    await waitForCall(page, 'downloadAndInstall');
    await settle(page, 'downloadAndInstall', undefined, [{ event: 'Started' }, { event: 'Progress', chunkLength: 300 }]);
    await showsStatus(page, '更新失败，请稍后重试');
    assert.deepEqual(await shown(page), {
      className: 'desktop-update desktop-update-error', live: 'polite', status: '更新失败，请稍后重试',
      version: '当前版本 v1.1.0', button: '检查更新', bar: null,
    });
    assert.deepEqual(await hostCalls(page), ['version', 'check', 'downloadAndInstall']);
  }));
