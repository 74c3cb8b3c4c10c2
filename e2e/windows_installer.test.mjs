// The Windows installer (installer/corvana.nsi) under wine, installing a
// stand-in program that records how it was started: 1.1.0 installed
// silently (its files, Start-menu link and Add/Remove Programs entry), 1.2.0
// over it in update mode while 1.1.0 runs (it waits for that process to end,
// then starts 1.2.0 with the same arguments; passive mode shows a window, so
// under an X server of the test's own), a 1.3.0 install killed once its files
// are copied (1.2.0 stays what the link and the entry name, and whole), and
// the uninstaller, which leaves nothing.
// Usage: node e2e/windows_installer.test.mjs <folder of the test installers>
// (WINEPREFIX and WINEDEBUG come from ctest, whose fixture runs the wineserver.)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { wineDisplay } from './wine_session.mjs';

const [installers] = process.argv.slice(2);
const setup = (version) => path.join(installers, `corvana_${version}_x64-setup.exe`);
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvana';
const LINK_NAME = '岚枢 Corvana.lnk';

let dir;
let display;
let installRoot;  // %LOCALAPPDATA%\Programs\Corvana, as a path here
let startMenu;    // the user's Start-menu programs folder, as a path here

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A Windows folder of the prefix as a path here.
function unixPath(windowsVariable) {
  const value = execFileSync('wine', ['cmd', '/c', `echo %${windowsVariable}%`], { encoding: 'utf8' }).trim();
  return execFileSync('winepath', ['-u', value], { encoding: 'utf8' }).trim();
}

// Starts a Windows program: `pid` resolves to the Windows process id it
// prints first ("pid N", as the stand-in program does), `done` to its
// status, output and the time it ended.
function start(program, args, env = {}) {
  const child = spawn('wine', [program, ...args], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let tellPid;
  const pid = new Promise((resolve) => (tellPid = resolve));
  child.stdout.on('data', (d) => {
    out += d;
    const found = out.match(/^pid (\d+)/);
    if (found) tellPid(Number(found[1]));
  });
  child.stderr.on('data', (d) => (out += d));
  const done = new Promise((resolve) => child.on('exit', (status) => resolve({ status, out, ended: Date.now() })));
  return { child, pid, done };
}

const run = (program, args, env = {}) => start(program, args, env).done;

function registry() {
  try {
    return execFileSync('wine', ['reg', 'query', UNINSTALL_KEY], { encoding: 'utf8' });
  } catch {
    return null;
  }
}

const registryValue = (text, name) => text?.match(new RegExp(`^\\s*${name}\\s+REG_\\w+\\s+(.*?)\\s*$`, 'm'))?.[1];
const versionFolders = () => (existsSync(installRoot) ? readdirSync(installRoot).filter((n) => n.startsWith('app-')).sort() : []);

async function until(check, what, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), 'corvana-windows-installer-'));
  installRoot = path.join(unixPath('LOCALAPPDATA'), 'Programs', 'Corvana');
  startMenu = path.join(unixPath('APPDATA'), 'Microsoft', 'Windows', 'Start Menu', 'Programs');
  // Whatever an earlier run left in the shared prefix.
  rmSync(installRoot, { recursive: true, force: true });
  rmSync(path.join(startMenu, LINK_NAME), { force: true });
  try { execFileSync('wine', ['reg', 'delete', UNINSTALL_KEY, '/f'], { stdio: 'ignore' }); } catch { /* none */ }
  // Every Windows program of the test sees the session's display, as on a desktop.
  display = wineDisplay();
  process.env.DISPLAY = display;
});

after(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('1.1.0 installs silently for this user: its files, the Start-menu link and the entry', async () => {
  const { status, out } = await run(setup('1.1.0'), ['/S']);
  assert.equal(status, 0, out);
  const [folder] = versionFolders();
  assert.match(folder, /^app-1\.1\.0-\d+$/);
  assert.deepEqual(versionFolders(), [folder]);
  assert.equal(readFileSync(path.join(installRoot, folder, 'version.txt'), 'utf8'), '1.1.0');
  assert.ok(existsSync(path.join(installRoot, 'uninstall.exe')));
  assert.ok(existsSync(path.join(startMenu, LINK_NAME)));
  const entry = registry();
  assert.equal(registryValue(entry, 'DisplayVersion'), '1.1.0');
  assert.equal(registryValue(entry, 'Publisher'), 'Corvana');
  assert.equal(registryValue(entry, 'CurrentFolder'), folder);
  assert.match(registryValue(entry, 'UninstallString'), /\\Programs\\Corvana\\uninstall\.exe"$/);
  assert.ok(Number(registryValue(entry, 'EstimatedSize')) > 0);
});

test('1.2.0 updates it in passive mode once the running 1.1.0 ends, and starts with the same arguments', async () => {
  const record = path.join(dir, 'started.txt');
  const [oldFolder] = versionFolders();
  const running = start(path.join(installRoot, oldFolder, 'corvana-desktop.exe'), [],
                        { CORVANA_TEST_RECORD: record, CORVANA_TEST_RUN_MS: '3000' });
  const pid = await running.pid;
  const firstLine = await until(() => existsSync(record) && readFileSync(record, 'utf8'), 'the running 1.1.0');
  assert.match(firstLine, /^1\.1\.0 /);
  const update = run(setup('1.2.0'), ['/PASSIVE', '/UPDATE', `/PID=${pid}`, '--', '--first', 'with space'],
                     { DISPLAY: display, CORVANA_TEST_RECORD: record });
  const [old, installed] = await Promise.all([running.done, update]);
  assert.equal(installed.status, 0, installed.out);
  assert.ok(installed.ended >= old.ended, 'the installer ended before the program it updates');
  const lines = (await until(() => {
    const text = readFileSync(record, 'utf8');
    return text.split('\n').length > 2 && text;
  }, 'the new version started')).trim().split('\n');
  assert.match(lines[1], /^1\.2\.0 "?[A-Z]:\\.*\\Programs\\Corvana\\app-1\.2\.0-\d+\\corvana-desktop\.exe"? --first "with space"$/);
  const [folder] = versionFolders();
  assert.match(folder, /^app-1\.2\.0-\d+$/);
  assert.deepEqual(versionFolders(), [folder], 'the old version was not removed');
  assert.equal(registryValue(registry(), 'DisplayVersion'), '1.2.0');
});

test('an install killed once its files are copied leaves 1.2.0 current and whole; the next install tidies up', async () => {
  const child = spawn('wine', [setup('1.3.0'), '/S'], { stdio: 'ignore' });
  const partial = await until(() => versionFolders().find((n) => n.endsWith('.partial') &&
    existsSync(path.join(installRoot, n, 'version.txt'))), 'the copied files');
  await sleep(500);
  child.kill('SIGKILL');
  await new Promise((r) => child.once('exit', r));
  assert.ok(existsSync(path.join(installRoot, partial)));
  const entry = registry();
  assert.equal(registryValue(entry, 'DisplayVersion'), '1.2.0');
  const current = registryValue(entry, 'CurrentFolder');
  const record = path.join(dir, 'after-kill.txt');
  const { status } = await run(path.join(installRoot, current, 'corvana-desktop.exe'), [], { CORVANA_TEST_RECORD: record });
  assert.equal(status, 0);
  assert.match(readFileSync(record, 'utf8'), /^1\.2\.0 /);
  const again = await run(setup('1.2.0'), ['/S']);
  assert.equal(again.status, 0, again.out);
  assert.deepEqual(versionFolders().filter((n) => n.endsWith('.partial')), []);
});

test('the uninstaller removes the program, its link and its entry', async () => {
  const { status, out } = await run(path.join(installRoot, 'uninstall.exe'), ['/S']);
  assert.equal(status, 0, out);
  // It runs on from a copy of itself in the temporary folder.
  await until(() => !existsSync(installRoot), 'the program folder to go');
  assert.equal(existsSync(path.join(startMenu, LINK_NAME)), false);
  assert.equal(registry(), null);
});

test('a full disk stops an install before the switch: the installed version stays current and whole', async (t) => {
  // A 4 MB disk as drive X: of the prefix, holding 1.1.0; 1.4.0 brings 6 MB that do not compress.
  const disk = path.join(dir, 'small-disk');
  const drive = path.join(process.env.WINEPREFIX, 'dosdevices', 'x:');
  mkdirSync(disk);
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', disk], { stdio: 'ignore' });
  } catch {
    t.skip('no small disk: mounting a tmpfs needs root');
    return;
  }
  try {
    rmSync(drive, { force: true });
    symlinkSync(disk, drive);
    const root = path.join(disk, 'Corvana');
    const first = await run(setup('1.1.0'), ['/S', '/D=X:\\Corvana']);
    assert.equal(first.status, 0, first.out);
    const [installed] = readdirSync(root).filter((n) => n.startsWith('app-'));
    const full = await run(setup('1.4.0'), ['/S', '/D=X:\\Corvana']);
    // makensis's own answer to a failed write, silent: the install is abandoned (status 2).
    assert.equal(full.status, 2, full.out);
    const entry = registry();
    assert.equal(registryValue(entry, 'DisplayVersion'), '1.1.0');
    assert.equal(registryValue(entry, 'CurrentFolder'), installed);
    assert.deepEqual(readdirSync(path.join(root, installed)).sort(), ['corvana-desktop.exe', 'version.txt']);
    const record = path.join(dir, 'after-full-disk.txt');
    const started = await run(path.join(root, installed, 'corvana-desktop.exe'), [], { CORVANA_TEST_RECORD: record });
    assert.equal(started.status, 0);
    assert.match(readFileSync(record, 'utf8'), /^1\.1\.0 /);
    const removed = await run(path.join(root, 'uninstall.exe'), ['/S']);
    assert.equal(removed.status, 0, removed.out);
    await until(() => !existsSync(root), 'the program folder to go');
  } finally {
    rmSync(drive, { force: true });
    execFileSync('umount', [disk], { stdio: 'ignore' });
  }
});
