// The page inside the real desktop host, driven through WebKit's WebDriver
// (the host started with --automation by the driver, on an X server of the
// test's own): the page sees itself hosted, the bridge answers and refuses,
// the policy refuses other hosts while data: images load, any path answers
// with the page, the six daily files give the report, a save lands in the
// download folder without overwriting, and the installer link opens the
// system's browser at the server.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { ARTIFACT_DIR, DAILY_DIR, makeHome, sleep, startDriver, startXvfb, until } from './desktop_host.mjs';

const DAILY_FILES = [
  ['满意度回访班表', 'roster.csv'],
  ['交付T+7回访清单', 'delivery.csv'],
  ['售后T+7回访清单', 'after_sales.csv'],
  ['随手评低分明细', 'low_score.csv'],
  ['LFP电池专项回访清单', 'lfp.csv'],
  ['故障维修回访清单', 'fault_repair.csv'],
];

let x;
let home;
let driver;
let s;

before(async () => {
  x = await startXvfb();
  home = makeHome();
  driver = await startDriver(home.env(x.display));
  s = driver.session;
  await until(() => s.execute("return document.querySelector('.file-card') !== null"), 20000, 'the workbench');
});

after(async () => {
  await driver?.stop();
  x?.stop();
  home?.remove();
});

test('the page is served from corvana://app and sees itself hosted', async () => {
  assert.equal(await s.url(), 'corvana://app/index.html');
  assert.equal(await s.title(), '岚枢');
  const mark = await s.execute(`
    const mark = window.corvanaHost;
    return { host: location.hostname, frozen: Object.isFrozen(mark), base: mark.serverBaseUrl,
             replaced: (() => { try { window.corvanaHost = {}; } catch {} return window.corvanaHost === mark; })() };`);
  assert.deepEqual(mark, { host: 'app', frozen: true, base: 'https://corvana.invalid', replaced: true });
});

test('the bridge answers the version, fails the update operations and refuses anything else', async () => {
  const results = await s.executeAsync(`
    const done = arguments[arguments.length - 1];
    const outcome = (p) => p.then((value) => ({ value }), (e) => ({ error: e.message }));
    Promise.all([
      outcome(corvanaHost.invoke('version')),
      outcome(corvanaHost.invoke('check', { timeoutMs: 15000 })),
      outcome(corvanaHost.invoke('downloadAndInstall', {}, () => {})),
      outcome(corvanaHost.invoke('restart')),
      outcome(corvanaHost.invoke('exit')),
      outcome(window.webkit.messageHandlers.corvana.postMessage({ operation: 'version' })),
    ]).then(done);`);
  assert.deepEqual(results, [
    { value: '1.1.0' },
    { error: 'failed' },
    { error: 'failed' },
    { error: 'failed' },
    { error: 'refused: unknown operation "exit"' },
    { value: JSON.stringify({ ok: false, error: 'refused', reason: 'the message is not a JSON object' }) },
  ]);
});

test('the policy refuses another host while data: images load', async () => {
  const r = await s.executeAsync(`
    const done = arguments[arguments.length - 1];
    const image = new Image();
    const loaded = new Promise((resolve) => { image.onload = () => resolve(image.width); image.onerror = () => resolve(-1); });
    image.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DwH4iBNAMAMfQF+yjvK6UAAAAASUVORK5CYII=';
    const fetched = fetch('http://127.0.0.1:9/').then(() => 'fetched', (e) => e.name);
    const own = fetch('/assets/nothing.txt').then((res) => res.headers.get('content-type'), (e) => 'refused ' + e);
    Promise.all([loaded, fetched, own]).then(([width, other, same]) => done({ width, other, same }));`);
  assert.deepEqual(r, { width: 2, other: 'TypeError', same: 'text/html; charset=utf-8' });
});

test('the installer path answers with the page', async () => {
  const r = await s.executeAsync(`
    const done = arguments[arguments.length - 1];
    fetch('/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe')
      .then(async (res) => done({ type: res.headers.get('content-type'), page: (await res.text()).includes('<div id="root">') }));`);
  assert.deepEqual(r, { type: 'text/html; charset=utf-8', page: true });
});

test('the six daily files give the report, and its save lands in the download folder', async () => {
  for (const [title, file] of DAILY_FILES) {
    const inputs = await s.findAll('.file-card input[type="file"]');
    const titles = await s.execute("return [...document.querySelectorAll('.file-card')].map((c) => c.textContent)");
    const index = titles.findIndex((t) => t.includes(title));
    assert.ok(index >= 0, title);
    await s.sendKeys(inputs[index], path.join(DAILY_DIR, file));
    await until(
      () => s.execute("return [...document.querySelectorAll('.file-card')].some((c) => c.textContent.includes(arguments[0] + ' · '))", file),
      15000,
      `${file} loaded`,
    );
  }
  await s.execute(`
    const field = [...document.querySelectorAll('label')].find((l) => l.textContent.includes('日报日期')).querySelector('input');
    field.value = '2025-11-03';
    field.dispatchEvent(new Event('input', { bubbles: true }));`);
  await until(() => s.execute("return document.querySelector('#report-preview .feishu-report') !== null"), 15000, 'the report');
  await s.screenshot(path.join(ARTIFACT_DIR, 'desktop_daily_report.png'));

  const save = await s.execute(`
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '下载HTML' && b.offsetParent);
    button.scrollIntoView({ block: 'center', behavior: 'instant' });
    return button;`);
  await sleep(300);
  await s.click(Object.values(save)[0]);
  const first = await until(() => existsSync(home.downloads) && readdirSync(home.downloads).find((n) => n.endsWith('.html')), 15000, 'the saved report');
  await s.click(Object.values(save)[0]);
  const names = await until(() => {
    const all = readdirSync(home.downloads).filter((n) => n.endsWith('.html')).sort();
    return all.length === 2 ? all : undefined;
  }, 15000, 'the second save');
  assert.deepEqual(names, [first, first.replace(/\.html$/, ' (1).html')].sort());
  await until(() => readFileSync(path.join(home.downloads, first), 'utf8').includes('</html>'), 5000, 'the whole file');
});

test('the installer link opens the system browser at the server and the window stays', async () => {
  const link = await s.find('a.desktop-download');
  await s.click(link);
  const opened = await until(() => (home.opened().length ? home.opened() : undefined), 10000, 'xdg-open');
  assert.deepEqual(opened, ['https://corvana.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe']);
  assert.equal(await s.url(), 'corvana://app/index.html');
  assert.equal(existsSync(home.downloads) && readdirSync(home.downloads).some((n) => n.endsWith('.exe')), false);
});
