// The Windows window under wine, against a runtime that stands in for
// WebView2 (host/desktop/win32/standin/): the program finds it as a
// fixed-version runtime (or through the registry), asks it for its
// environment, view and settings, and answers the page's part that the
// stand-in plays: the page's files through the resource handler, navigations,
// new windows, permissions, saves and bridge messages; the stand-in reports
// every call and answer, and the window's size and place. Without any runtime,
// or with one that fails to start, the program says so in a message box and
// ends with the failure status.
//   node e2e/windows_window.test.mjs <corvana-desktop-fixture.exe> <stand-in runtime folder> <fixture page folder>
// ctest passes WINEPREFIX and WINEDEBUG (cmake/windows/wine_tests.cmake) and
// starts the prefix's wineserver and its X server first. The window opens on
// a wine desktop of 1920 × 1080 of its own, so that its size and place do not
// depend on the X server's.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeHome, startXvfb, until } from './desktop_host.mjs';

const [PROGRAM, STANDIN_RUNTIME, FIXTURE_PAGE] = process.argv.slice(2).map((p) => path.resolve(p));
const ORIGIN = 'https://corvana-app.invalid';
const SERVER = 'https://corvana.invalid';
const POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; " +
  "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self' " + `${SERVER} ${ORIGIN}`;
const FAILURE_STATUS = 101;
const SAVED_NAME = '日报 2026-12-18';  // the stand-in's saves
const RUN_MS = 90000;

// A path of this machine as wine's programs see it (Z: is the root).
const windowsPath = (unixPath) => `Z:${unixPath.replaceAll('/', '\\')}`;

// Every file of the fixture page as the page asks for it.
function pageFiles(folder, prefix = '') {
  return readdirSync(path.join(folder, prefix)).flatMap((name) => {
    const relative = `${prefix}/${name}`;
    return statSync(path.join(folder, relative)).isDirectory() ? pageFiles(folder, relative) : [relative];
  });
}

let xvfb;
let desktops = 0;
let home;
let work;

// Runs the program under wine; resolves with its status and output.
function runProgram({ args = [], env = {}, desktop = true, whileRunning } = {}) {
  // A desktop of its own for each run: one that a run before has just left may still be closing.
  desktops += 1;
  const command = desktop
    ? ['explorer', `/desktop=corvana-window-test-${process.pid}-${desktops},1920x1080`, PROGRAM, ...args]
    : [PROGRAM, ...args];
  const child = spawn('wine', command, {
    env: { ...process.env, DISPLAY: xvfb.display, PATH: `${path.join(home.home, 'bin')}:${process.env.PATH}`, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const ended = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the program ran for more than ${RUN_MS / 1000} s\n${stderr}`));
    }, RUN_MS);
    child.on('exit', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
  return whileRunning ? Promise.all([ended, whileRunning()]).then(([result]) => result) : ended;
}

// One run against the stand-in; its report.
async function runWithStandIn(name, { args = [], env = {}, paths = [] } = {}) {
  const report = path.join(work, `${name}.json`);
  const result = await runProgram({
    args,
    env: {
      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(STANDIN_RUNTIME),
      CORVANA_STANDIN_REPORT: windowsPath(report),
      CORVANA_STANDIN_PATHS: paths.join('\n'),
      ...env,
    },
  });
  assert.ok(existsSync(report), `the stand-in wrote no report (status ${result.status})\n${result.stderr}`);
  return { ...result, report: JSON.parse(readFileSync(report, 'utf8')) };
}

// The wine session's X server (cmake/windows/wine_session.sh) when it runs
// one: under wine a program's windows go to the display its session's first
// program had. Else one of this test's own.
async function sessionDisplay() {
  const file = process.env.CORVANA_WINE_DISPLAY_FILE;
  const display = file && existsSync(file) ? readFileSync(file, 'utf8').trim() : '';
  return display ? { display, stop: () => {} } : startXvfb();
}

before(async () => {
  xvfb = await sessionDisplay();
  home = makeHome();
  work = mkdtempSync(path.join(tmpdir(), 'corvana-windows-window-'));
});

after(async () => {
  // The stand-in removes the saves it wrote; whatever it could not is removed here.
  const users = path.join(process.env.WINEPREFIX ?? '', 'drive_c', 'users');
  for (const user of existsSync(users) ? readdirSync(users) : []) {
    const downloads = path.join(users, user, 'Downloads');
    if (!existsSync(downloads)) continue;
    for (const name of readdirSync(downloads).filter((n) => n.startsWith(SAVED_NAME))) {
      rmSync(path.join(downloads, name), { force: true });
    }
  }
  xvfb?.stop();
  await home?.remove();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('the window against the stand-in runtime', () => {
  const files = () => pageFiles(FIXTURE_PAGE);
  const odd = ['/', '/workbench/daily', '/assets/../index.html', '/index.html?reload=1'];
  let run;
  before(async () => {
    run = await runWithStandIn('page', { args: ['--measure-start'], paths: [...files(), ...odd] });
  });

  test('runs to its end and closes the view', () => {
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(run.report.calls.slice(0, 2),
      ['CreateWebViewEnvironmentWithOptionsInternal', 'CreateCoreWebView2Controller']);
    assert.equal(run.report.calls.at(-1), 'Close');
    // The figure for the notes: from the process's start to the runtime asked for its environment.
    const asked = Number(run.stdout.match(/runtime asked ([\d.]+) ms/)?.[1]);
    assert.ok(asked > 0, run.stdout);
    console.log(`program start to the runtime asked for its environment: ${asked.toFixed(0)} ms (stand-in saw ` +
                `${run.report.environmentAskedAfterMs.toFixed(0)} ms)`);
  });

  test('serves every file of the page with its media type, policy and bytes', () => {
    const mediaTypes = {
      '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
      '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
    };
    const answers = new Map(run.report.resources.map((r) => [r.path, r.answer]));
    const page = readFileSync(path.join(FIXTURE_PAGE, 'index.html'));
    const expected = [
      ...files().map((file) => [file, file]),
      ...odd.map((asked) => [asked, '/index.html']),
    ];
    for (const [asked, servedFile] of expected) {
      const answer = answers.get(asked);
      assert.ok(answer, `no answer for ${asked}`);
      assert.equal(answer.status, 200, asked);
      assert.equal(answer.reason, 'OK', asked);
      const headers = Object.fromEntries(answer.headers.split('\r\n').filter(Boolean).map((line) => {
        const colon = line.indexOf(': ');
        return [line.slice(0, colon), line.slice(colon + 2)];
      }));
      const mediaType = mediaTypes[path.extname(servedFile)] ?? headers['Content-Type'];
      assert.deepEqual(headers, {
        'Content-Type': mediaType,
        'Content-Security-Policy': POLICY,
        'X-Content-Type-Options': 'nosniff',
      }, asked);
      const bytes = Buffer.from(answer.body, 'base64');
      assert.ok(bytes.equals(readFileSync(path.join(FIXTURE_PAGE, servedFile))), `the bytes of ${asked}`);
    }
    assert.ok(Buffer.from(answers.get('/workbench/daily').body, 'base64').equals(page));
  });

  test('asks for a release runtime with its data under the local application data folder', () => {
    const request = run.report.environmentRequest;
    assert.equal(request.runtimeType, 1);  // the fixed-version folder it was given
    assert.equal(request.options, false);
    assert.match(request.userDataFolder, /^C:\\users\\[^\\]+\\AppData\\Local\\invalid\.corvana\.Desktop\\WebView2$/);
    assert.deepEqual(run.report.settings, {
      IsScriptEnabled: true, IsWebMessageEnabled: true, AreDefaultScriptDialogsEnabled: true,
      IsStatusBarEnabled: false, AreDevToolsEnabled: false, AreDefaultContextMenusEnabled: false,
      AreHostObjectsAllowed: false, IsZoomControlEnabled: false, IsBuiltInErrorPageEnabled: false,
      AreBrowserAcceleratorKeysEnabled: false,
    });
    assert.deepEqual(run.report.resourceFilters, [{ uri: `${ORIGIN}/*`, context: 0 }]);
  });

  test('puts the host mark in place before it loads the page', () => {
    const calls = run.report.calls;
    assert.ok(calls.indexOf('AddScriptToExecuteOnDocumentCreated') > calls.indexOf('add_WebMessageReceived'));
    assert.equal(run.report.documentScripts.length, 1);
    const mark = run.report.documentScripts[0];
    assert.ok(mark.includes('window.chrome.webview'), mark);
    assert.ok(mark.includes(`serverBaseUrl: "${SERVER}"`), mark);
    assert.deepEqual(run.report.navigated, [`${ORIGIN}/index.html`]);
  });

  test('keeps the page, opens links that leave it in the browser, opens no window', () => {
    const cancelled = Object.fromEntries(run.report.navigations.map((n) => [n.uri, n.cancelled]));
    assert.deepEqual(cancelled, {
      [`${ORIGIN}/index.html`]: false,
      [`${ORIGIN}/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe`]: true,
      'https://example.com/help': true,
      'file:///C:/Windows/win.ini': true,
      'corvana://app/index.html': true,
      'https://evil.example/frame': true,
      'about:blank': false,
    });
    assert.deepEqual(run.report.newWindows.map((n) => n.handled), [true, true]);
    // ShellExecuteW under wine ends at xdg-open, here the test's recording stand-in.
    assert.deepEqual(home.opened().sort(), [
      `${SERVER}/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe`,
      'https://evil.example/frame',
      'https://example.com/help',
      'https://example.com/new-window',
    ]);
  });

  test('saves into the Downloads folder, a second save of a name with (1), without the runtime\'s dialog', () => {
    const [first, second] = run.report.downloads;
    assert.match(first.suggested, /\\Downloads\\日报 2026-12-18\.html$/);
    assert.equal(first.path, first.suggested);
    assert.equal(second.path, first.suggested.replace('日报 2026-12-18.html', '日报 2026-12-18 (1).html'));
    assert.deepEqual([first.handled, second.handled], [true, true]);
    assert.ok(first.suggested.includes(SAVED_NAME));
  });

  test('grants the clipboard to the page only', () => {
    assert.deepEqual(run.report.permissions.map((p) => [p.uri, p.kind, p.state]), [
      [`${ORIGIN}/index.html`, 6, 1],
      ['https://evil.example/', 6, 2],
      [`${ORIGIN}/index.html`, 2, 2],
    ]);
  });

  test('answers the page over web messages and nobody else', () => {
    const posted = Object.fromEntries(run.report.postedMessages.map((text) => {
      const envelope = JSON.parse(text);
      return [envelope.request, JSON.parse(envelope.reply)];
    }));
    assert.deepEqual(posted, {
      1: { ok: true, value: '1.1.0' },
      3: { ok: false, error: 'failed' },
      4: { ok: false, error: 'refused', reason: 'unknown operation "exit"' },
    });
    assert.equal(run.stderr.match(/refused a bridge message/g)?.length, 1, run.stderr);
    assert.match(run.stderr, /not the page \(https:\/\/evil\.example\)/);
  });

  test('opens 1440 × 900 centred on the work area, titled, with its icon, never under 1100 × 720', () => {
    const { atStart, afterShrinking } = run.report.window;
    assert.equal(atStart.title, '岚枢');
    assert.equal(atStart.icon, true);
    assert.equal(atStart.sameAsParent, true);
    assert.deepEqual(atStart.client, [1440, 900]);
    const [left, top, right, bottom] = atStart.outer;
    const [workLeft, workTop, workRight, workBottom] = atStart.workArea;
    assert.ok(Math.abs((left - workLeft) - (workRight - right)) <= 1, `${atStart.outer} in ${atStart.workArea}`);
    assert.ok(Math.abs((top - workTop) - (workBottom - bottom)) <= 1, `${atStart.outer} in ${atStart.workArea}`);
    assert.deepEqual(afterShrinking.client, [1100, 720]);
    // The view follows the client area.
    assert.deepEqual(run.report.viewBounds, [0, 0, ...afterShrinking.client]);
  });
});

test('--automation turns on the developer tools, browser keys and context menu', async () => {
  const run = await runWithStandIn('automation', { args: ['--automation'] });
  assert.equal(run.status, 0, run.stderr);
  const s = run.report.settings;
  assert.deepEqual([s.AreDevToolsEnabled, s.AreDefaultContextMenusEnabled, s.AreBrowserAcceleratorKeysEnabled],
    [true, true, true]);
});

test('finds an installed runtime through the registry, per user', async () => {
  const key = 'HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
  const wineEnv = { ...process.env };
  execFileSync('wine', ['reg', 'add', key, '/v', 'EBWebView', '/t', 'REG_SZ', '/d', windowsPath(STANDIN_RUNTIME), '/f'],
    { env: wineEnv, stdio: 'ignore' });
  try {
    const run = await runWithStandIn('registry', { env: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: '' } });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.report.environmentRequest.runtimeType, 0);  // installed
  } finally {
    execFileSync('wine', ['reg', 'delete', key, '/f'], { env: wineEnv, stdio: 'ignore' });
  }
});

// Answers the message box "岚枢" the program shows when it cannot run, once it is on screen.
async function answerMessageBox() {
  const x = (...args) => execFileSync('xdotool', args, {
    env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8',
  });
  return until(() => {
    try {
      const id = x('search', '--onlyvisible', '--name', '^岚枢$').trim().split('\n')[0];
      if (!id) return undefined;
      x('windowfocus', '--sync', id);
      x('key', 'Return');
      return id;
    } catch {
      return undefined;
    }
  }, RUN_MS / 2, 'the message box', 200);
}

test('without a runtime: a message box, "failed to run Corvana" and the failure status, no crash', async () => {
  let box;
  const result = await runProgram({
    desktop: false,
    env: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: '' },
    whileRunning: async () => { box = await answerMessageBox(); },
  });
  assert.ok(box);
  assert.equal(result.status, FAILURE_STATUS, result.stderr);
  assert.match(result.stderr, /^failed to run Corvana: no WebView2 runtime is installed \(looked in:/m);
  assert.match(result.stderr, /WebView2Runtime\\EBWebView\\x64\\EmbeddedBrowserWebView\.dll/);
});

test('a runtime that fails to start: the same message box and status, no crash', async () => {
  let box;
  const result = await runProgram({
    desktop: false,
    env: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(STANDIN_RUNTIME), CORVANA_STANDIN_FAIL: 'environment' },
    whileRunning: async () => { box = await answerMessageBox(); },
  });
  assert.ok(box);
  assert.equal(result.status, FAILURE_STATUS, result.stderr);
  assert.match(result.stderr, /^failed to run Corvana: the WebView2 runtime did not start \(0x80004005\)$/m);
});
