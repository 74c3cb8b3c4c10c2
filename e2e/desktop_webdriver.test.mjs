// The page inside the real desktop host, driven through WebKit's WebDriver
// (the host started with --automation by the driver, on an X server of the
// test's own): the page sees itself hosted, the bridge answers and refuses,
// and answers no document but the page (a data: or about:blank one gets nothing),
// the policy refuses other hosts while data: images load, any path answers
// with the page, the six daily files give the report, a save lands in the
// download folder without overwriting, a copy reaches the X clipboard (read
// with xclip) as HTML and as text through the clipboard and through the copy
// command, and the installer link opens the system's browser at the server.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  ARTIFACT_DIR, DAILY_DIR, makeHome, START_MS, startDriver, startXvfb, STEP_MS, until,
} from './desktop_host.mjs';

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
  await until(() => s.execute("return document.querySelector('.file-card') !== null"), START_MS, 'the workbench');
});

after(async () => {
  await driver?.stop();
  x?.stop();
  await home?.remove();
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
      STEP_MS,
      `${file} loaded`,
    );
  }
  await s.execute(`
    const field = [...document.querySelectorAll('label')].find((l) => l.textContent.includes('日报日期')).querySelector('input');
    field.value = '2025-11-03';
    field.dispatchEvent(new Event('input', { bubbles: true }));`);
  await until(() => s.execute("return document.querySelector('#report-preview .feishu-report') !== null"), STEP_MS, 'the report');
  await s.screenshot(path.join(ARTIFACT_DIR, 'desktop_daily_report.png'));

  const save = await s.execute(`
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '下载HTML' && b.offsetParent);
    button.scrollIntoView({ block: 'center', behavior: 'instant' });
    return button;`);
  await s.standsStill(save, 'the save button');
  await s.click(Object.values(save)[0]);
  const first = await until(() => existsSync(home.downloads) && readdirSync(home.downloads).find((n) => n.endsWith('.html')), STEP_MS, 'the saved report');
  await s.click(Object.values(save)[0]);
  const names = await until(() => {
    const all = readdirSync(home.downloads).filter((n) => n.endsWith('.html')).sort();
    return all.length === 2 ? all : undefined;
  }, STEP_MS, 'the second save');
  assert.deepEqual(names, [first, first.replace(/\.html$/, ' (1).html')].sort());
  await until(() => readFileSync(path.join(home.downloads, first), 'utf8').includes('</html>'), STEP_MS, 'the whole file');
});

// The X clipboard read from outside the program, in one format; undefined
// while its owner does not offer that format (or gives no answer in time).
function clipboard(format) {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', format], {
      env: { ...process.env, DISPLAY: x.display },
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
      timeout: STEP_MS,
    });
  } catch {
    return undefined;
  }
}

// Holds both of the clipboard's formats to the shown report: the HTML's text
// and the plain text each equal the report's visible text (read as the page
// reads it for a copy, with the whole report laid out), compared without
// white space, which each side lays out its own way.
async function clipboardBesideReport() {
  // WebKit may end the plain text's lines with CR LF, in one format or both.
  const lines = (t) => t?.replaceAll('\r\n', '\n');
  const html = clipboard('text/html');
  const text = lines(clipboard('UTF8_STRING'));
  assert.equal(lines(clipboard('text/plain;charset=utf-8')), text);
  const compact = (t) => t.replace(/\s+/g, '');
  const { htmlText, reportText } = await s.execute(`
    const region = document.getElementById('report-preview');
    region.classList.add('is-copying');
    try {
      return { htmlText: new DOMParser().parseFromString(arguments[0], 'text/html').body.textContent,
               reportText: region.querySelector('.feishu-report').innerText };
    } finally {
      region.classList.remove('is-copying');
    }`, html);
  assert.equal(compact(htmlText), compact(reportText), 'the HTML holds the report');
  assert.equal(compact(text), compact(reportText), 'the plain text is the report\'s text');
  for (const line of ['2025/11/3', '每日外呼表现', '张伟、李娜、赵磊', '合计\t15\t8\t53%']) assert.ok(text.includes(line), line);
  return { html, text, reportText };
}

const COPY = '复制到飞书';
const COPIED = '已复制，去飞书粘贴';

test('a copy puts the report on the X clipboard as HTML and as text, also by the copy command when the clipboard refuses', async () => {
  const copy = await s.execute(`
    const button = document.querySelector('.toolbar-actions .button-primary');
    button.scrollIntoView({ block: 'center', behavior: 'instant' });
    // Records every use of the copy command, which stays the browser's own.
    const run = document.execCommand.bind(document);
    window.copyCommands = [];
    document.execCommand = (command, ...rest) => {
      const done = run(command, ...rest);
      window.copyCommands.push([command, done]);
      return done;
    };
    return button;`);
  const buttonText = () => s.execute('return arguments[0].textContent.trim()', copy);
  const copyCommands = () => s.execute('return window.copyCommands');
  assert.equal(await buttonText(), COPY);
  await s.standsStill(copy, 'the copy button');
  await s.click(Object.values(copy)[0]);
  await until(async () => (await buttonText()) === COPIED, STEP_MS, 'the copied mark');
  // The clipboard took the entry without the copy command: the HTML is the
  // page's document as WebKit writes it (its body, each element's styles
  // resolved inline), the plain text exactly the report's visible text.
  assert.deepEqual(await copyCommands(), []);
  const first = await clipboardBesideReport();
  assert.match(first.html, /^<article class="feishu-report daily-report"[^>]*>[^]*<\/article>$/);
  assert.equal(first.text, first.reportText);

  // The clipboard refuses the entry: the page selects the report and runs the
  // copy command.
  const BEFORE = 'before the second copy';
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
    env: { ...process.env, DISPLAY: x.display },
    input: BEFORE,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  assert.equal(clipboard('UTF8_STRING'), BEFORE);
  await s.execute("navigator.clipboard.write = () => Promise.reject(new DOMException('refused', 'NotAllowedError'))");
  await s.click(Object.values(copy)[0]);
  await until(() => {
    const text = clipboard('UTF8_STRING');
    return text !== undefined && text !== BEFORE;
  }, STEP_MS, 'the second copy on the clipboard');
  assert.deepEqual(await copyCommands(), [['copy', true]]);
  await clipboardBesideReport();
  assert.equal(await s.execute('return String(window.getSelection())'), '', 'the selection is cleared again');
  assert.equal(await buttonText(), COPIED);
  assert.equal(await s.execute("return document.querySelector('#report-preview [role=alert]')"), null);
});

test('the installer link opens the system browser at the server and the window stays', async () => {
  const link = await s.find('a.desktop-download');
  await s.click(link);
  const opened = await until(() => (home.opened().length ? home.opened() : undefined), STEP_MS, 'the link handed to xdg-open');
  assert.deepEqual(opened, ['https://corvana.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe']);
  assert.equal(await s.url(), 'corvana://app/index.html');
  assert.equal(existsSync(home.downloads) && readdirSync(home.downloads).some((n) => n.endsWith('.exe')), false);
});

test('the bridge answers no document but the page: neither a data: nor an about:blank one', async () => {
  // Two operations posted to the handler, as the host's mark posts them. A
  // message the host leaves unanswered settles with nothing (undefined).
  const post = `
    const done = arguments[arguments.length - 1];
    const outcome = (operation) => window.webkit.messageHandlers.corvana.postMessage(JSON.stringify({ operation }))
      .then((value) => (value === undefined ? 'no answer' : { value }), (e) => ({ error: e.message }));
    Promise.all([outcome('version'), outcome('restart')]).then(done);`;
  for (const url of ['data:text/html,foreign', 'about:blank']) {
    await s.navigate(url);
    assert.equal(await s.url(), url);
    assert.deepEqual(await s.executeAsync(post), ['no answer', 'no answer'], url);
  }
  // Said once on standard error, in English.
  const refusals = driver.log().split('refused a bridge message from a document that is not the page (data:)');
  assert.equal(refusals.length, 2, driver.log());

  // The page, loaded again, is answered again.
  await s.navigate('corvana://app/index.html');
  await until(() => s.execute("return document.querySelector('.file-card') !== null"), START_MS, 'the workbench');
  const version = await s.executeAsync(`
    const done = arguments[arguments.length - 1];
    corvanaHost.invoke('version').then(done, (e) => done(e.message));`);
  assert.equal(version, '1.1.0');
});
