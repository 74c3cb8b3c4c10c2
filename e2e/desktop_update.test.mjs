// The desktop program updating itself, end to end, on an X server of the
// test's own. Each case lays out a temporary root as an installed program
// (versions/1.1.0-a/corvana-desktop, a copy of the test build, and current ->
// versions/1.1.0-a), starts it from root/current with --automation and its
// inspector on a port of the test's own, and reads the update panel through
// WebKit's WebDriver attached to it. The server is `corvana-report serve
// --desktop-dir`, and the versions on it are published by tools/release: each
// is a small script that starts the test build as that version (its inspector
// on another port) once the test lets it, and notes where it was started from.
//   unreachable server: the silent check leaves "云更新已启用", a pressed
//     check shows "暂时无法连接更新服务器";
//   1.2.0 signed with the program's key: found, downloaded with progress,
//     installed, the program restarts as 1.2.0 from the new folder and the old
//     one ends with status 0;
//   1.3.0 signed with another key: the install fails, nothing new under
//     versions/, the program keeps running.
// Usage: node e2e/desktop_update.test.mjs <corvana-desktop-test> <corvana-report>
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import {
  ARTIFACT_DIR, DESKTOP, freePort, killProcess, makeHome, sleep, startDriver, startXvfb, until,
} from './desktop_host.mjs';
import { startServer } from './workbench_browser.mjs';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RELEASE = path.join(SOURCE_DIR, 'tools', 'release');
const CLI = path.resolve(process.argv[3] || path.join(SOURCE_DIR, 'build', 'native', 'corvana-report'));

let x;
let home;
let work;
let key;
let otherKey;
let server;
const running = new Set();  // pids of the programs started, stopped at the end
const drivers = new Set();  // the WebDriver sessions, likewise
const releases = [];  // the versions published, whose programs may have started

// A minisign key pair without a password.
function keyPair(name) {
  const pub = path.join(work, `${name}.pub`);
  const secret = path.join(work, `${name}.key`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', secret], { stdio: 'ignore' });
  return { pub, secret, base64: readFileSync(pub).toString('base64') };
}

// A temporary root laid out as an installed 1.1.0.
function installedRoot(name) {
  const root = path.join(work, name);
  const folder = path.join(root, 'versions', '1.1.0-a');
  mkdirSync(folder, { recursive: true });
  copyFileSync(DESKTOP, path.join(folder, 'corvana-desktop'));
  chmodSync(path.join(folder, 'corvana-desktop'), 0o755);
  symlinkSync(path.join('versions', '1.1.0-a'), path.join(root, 'current'));
  return root;
}

const versionFolders = (root) => readdirSync(path.join(root, 'versions')).sort();

// Publishes `version` into the served folder, signed with `signer`: a program
// folder whose corvana-desktop notes "<pid> <its real path>" in
// started-<version>.txt, waits for go-<version> to exist, then becomes the test
// build reporting `version`, its inspector at `inspector`.
function publish(version, signer, inspector) {
  const folder = path.join(work, `program-${version}`);
  mkdirSync(folder);
  const started = path.join(work, `started-${version}.txt`);
  const go = path.join(work, `go-${version}`);
  writeFileSync(path.join(folder, 'corvana-desktop'), `#!/bin/sh
printf '%s %s\\n' "$$" "$(readlink -f "$0")" > '${started}'
i=0
while [ ! -e '${go}' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
export CORVANA_TEST_VERSION=${version}
export WEBKIT_INSPECTOR_SERVER=${inspector}
exec '${DESKTOP}' "$@"
`);
  chmodSync(path.join(folder, 'corvana-desktop'), 0o755);
  const r = spawnSync(RELEASE, ['--version', version, '--secret-key', signer.secret, '--desktop-dir', server.dir,
    '--program-dir', folder, '--server-base-url', server.base, '--notes', `版本 ${version}`], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const release = {
    started: () => (existsSync(started) ? readFileSync(started, 'utf8').trim().split(' ') : undefined),
    go: () => writeFileSync(go, ''),
  };
  releases.push(release);
  return release;
}

// Starts root/current/corvana-desktop as installed 1.1.0 against `baseUrl`,
// and a WebDriver session attached to it.
async function startInstalled(root, baseUrl) {
  const inspector = `127.0.0.1:${await freePort()}`;
  const env = {
    ...home.env(x.display),
    CORVANA_TEST_SERVER_BASE_URL: baseUrl,
    CORVANA_TEST_UPDATE_PUBLIC_KEY: key.base64,
    CORVANA_TEST_VERSION: '1.1.0',
    WEBKIT_INSPECTOR_SERVER: inspector,
  };
  const child = spawn(path.join(root, 'current', 'corvana-desktop'), ['--automation'], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  running.add(child.pid);
  let log = '';
  child.stderr.on('data', (d) => (log += d));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const driver = await attach(inspector);
  return { child, driver, s: driver.session, exited, log: () => log };
}

// A WebDriver session on the program whose inspector is at `inspector`, once
// its panel is on screen.
async function attach(inspector) {
  const [host, port] = inspector.split(':');
  const listening = () => new Promise((resolve) => {
    const socket = net.connect(Number(port), host, () => {
      socket.end();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
  await until(listening, 20000, `the program's inspector at ${inspector}`);
  const started = await startDriver(home.env(x.display), { target: inspector });
  const driver = {
    ...started,
    stop: () => {
      drivers.delete(driver);
      return started.stop();
    },
  };
  drivers.add(driver);
  await until(() => driver.session.execute("return document.querySelector('aside.desktop-update') !== null"), 20000,
    'the update panel');
  return driver;
}

// What the panel shows: the bold status, the version line and its control.
const panel = (s) => s.execute(`
  const aside = document.querySelector('aside.desktop-update');
  const button = aside.querySelector('button');
  return { status: aside.querySelector('strong').textContent, version: aside.querySelector('strong + span').textContent,
           button: button ? button.textContent + (button.disabled ? ' (disabled)' : '') : null };`);

const showsStatus = (s, status, ms = 20000) =>
  until(async () => (await panel(s)).status === status, ms, `the panel's "${status}"`);

const press = async (s, label) => {
  const button = await s.find('aside.desktop-update button');
  assert.equal((await panel(s)).button, label);
  await s.click(button);
};

function stop(pid) {
  killProcess(pid);
  running.delete(pid);
}

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), 'corvana-update-'));
  key = keyPair('release');
  otherKey = keyPair('other');
  x = await startXvfb();
  home = makeHome();
  const dir = path.join(work, 'site');
  mkdirSync(dir);
  const served = await startServer(CLI, ['--desktop-dir', dir]);
  server = { ...served, dir, base: served.url.replace(/\/$/, '') };
});

after(async () => {
  for (const driver of drivers) await driver.stop();
  for (const release of releases) {
    const [pid] = release.started() ?? [];
    if (pid) running.add(Number(pid));
  }
  for (const pid of running) stop(pid);
  await server?.stop();
  x?.stop();
  await home?.remove();
  rmSync(work, { recursive: true, force: true });
});

test('a malformed setting of the test build stops it with the setting named', () => {
  const cases = [
    ['CORVANA_TEST_VERSION', '1.2'],
    ['CORVANA_TEST_SERVER_BASE_URL', 'http://127.0.0.1:8080/desktop'],
    ['CORVANA_TEST_UPDATE_PUBLIC_KEY', 'not a key'],
  ];
  for (const [name, value] of cases) {
    const r = spawnSync(DESKTOP, [], { env: { ...process.env, DISPLAY: '', [name]: value }, encoding: 'utf8' });
    assert.notEqual(r.status, 0, name);
    assert.match(r.stderr, new RegExp(`${name} is not `), name);
  }
});

test('an unreachable server: the silent check leaves no trace, a pressed check says so', async () => {
  const root = installedRoot('unreachable');
  const closed = `http://127.0.0.1:${await freePort()}`;
  const p = await startInstalled(root, closed);
  try {
    // The silent check runs 1.5 s after the panel appears, fails (the program
    // logs the endpoint it could not reach) and leaves the panel as it was.
    await until(() => p.log().includes(`${closed}/desktop/latest.json`), 10000, 'the silent check');
    await sleep(500);
    assert.deepEqual(await panel(p.s), { status: '云更新已启用', version: '当前版本 v1.1.0', button: '检查更新' });
    await press(p.s, '检查更新');
    await showsStatus(p.s, '暂时无法连接更新服务器');
    assert.deepEqual(await panel(p.s), { status: '暂时无法连接更新服务器', version: '当前版本 v1.1.0', button: '检查更新' });
    assert.deepEqual(versionFolders(root), ['1.1.0-a']);
  } finally {
    await p.driver.stop();
    stop(p.child.pid);
  }
});

test('a newer version signed with the key is found, installed, and the program restarts as it', async () => {
  const newInspector = `127.0.0.1:${await freePort()}`;
  const release = publish('1.2.0', key, newInspector);
  const root = installedRoot('installed');
  const p = await startInstalled(root, server.base);
  let restarted;
  try {
    await showsStatus(p.s, '发现新版本 1.2.0');
    assert.deepEqual(await panel(p.s), { status: '发现新版本 1.2.0', version: '当前版本 v1.1.0', button: '立即更新' });
    // Every status, version line and bar width the panel shows from here on.
    await p.s.execute(`
      const aside = document.querySelector('aside.desktop-update');
      window.shown = [];
      const note = () => {
        const fill = aside.querySelector('.desktop-update-progress span');
        window.shown.push([aside.querySelector('strong').textContent, aside.querySelector('strong + span').textContent,
                           fill ? fill.style.width : null]);
      };
      new MutationObserver(note).observe(aside, { subtree: true, childList: true, characterData: true, attributes: true });`);
    await press(p.s, '立即更新');
    // The new version waits for the test's word before it starts, so the old
    // one is seen at the end of its download.
    await showsStatus(p.s, '更新已下载，正在重启安装…');
    const shown = await p.s.execute('return window.shown');
    const statuses = [...new Set(shown.map(([status]) => status))];
    assert.deepEqual(statuses, ['正在下载 1.2.0…', '更新已下载，正在重启安装…'], JSON.stringify(shown));
    for (const [, , width] of shown) {
      if (width !== null && width !== '') assert.ok(Number.parseFloat(width) <= 100, width);
    }
    // serve sends the archive's length: the download ends at 100 %, the bar full.
    assert.equal(shown.at(-1)[1], '当前版本 v1.1.0 · 100%');
    assert.equal(shown.at(-1)[2], '100%');

    // The new version was started from the new folder that current now names.
    const [pid, startedFrom] = await until(release.started, 20000, 'the new version started');
    restarted = Number(pid);
    running.add(restarted);
    const current = readlinkSync(path.join(root, 'current'));
    assert.match(current, /^versions\/1\.2\.0-[^/]+$/);
    assert.equal(startedFrom, path.join(root, current, 'corvana-desktop'));
    assert.deepEqual(versionFolders(root), ['1.1.0-a', path.basename(current)].sort());
    assert.equal(p.child.exitCode, null, 'the old version waits for the new one');

    release.go();
    const ended = await Promise.race([p.exited, sleep(40000).then(() => 'still running after 40 s')]);
    assert.deepEqual(ended, { code: 0, signal: null }, p.log());
    running.delete(p.child.pid);
    await p.driver.stop();

    // The program that runs now is the test build reporting 1.2.0, in a
    // window of its own, and finds itself up to date.
    assert.ok(readFileSync(`/proc/${restarted}/cmdline`, 'utf8').split('\0').includes('--automation'));
    const again = await attach(newInspector);
    try {
      await showsStatus(again.session, '当前已是最新版本');
      assert.deepEqual(await panel(again.session), { status: '当前已是最新版本', version: '当前版本 v1.2.0', button: '检查更新' });
      await again.session.screenshot(path.join(ARTIFACT_DIR, 'desktop_update_restarted.png'));
    } finally {
      await again.stop();
    }
  } finally {
    await p.driver.stop();
    stop(p.child.pid);
    if (restarted) stop(restarted);
  }
});

test('a version signed with another key is refused: nothing installed, the program keeps running', async () => {
  const release = publish('1.3.0', otherKey, `127.0.0.1:${await freePort()}`);
  const root = installedRoot('wrong-key');
  const p = await startInstalled(root, server.base);
  try {
    await showsStatus(p.s, '发现新版本 1.3.0');
    await press(p.s, '立即更新');
    await showsStatus(p.s, '更新失败，请稍后重试');
    assert.deepEqual(await panel(p.s), { status: '更新失败，请稍后重试', version: '当前版本 v1.1.0', button: '检查更新' });
    // Refused for the key that signed it, named in the program's log in all 16
    // digits (minisign's key file leaves out leading zeros).
    const otherKeyId = readFileSync(otherKey.pub, 'utf8').match(/public key ([0-9A-F]+)/)[1].padStart(16, '0');
    assert.match(p.log(), new RegExp(otherKeyId, 'i'));
    assert.deepEqual(versionFolders(root), ['1.1.0-a']);
    assert.equal(readlinkSync(path.join(root, 'current')), path.join('versions', '1.1.0-a'));
    await sleep(500);
    assert.equal(p.child.exitCode, null);
    assert.equal(release.started(), undefined);
  } finally {
    await p.driver.stop();
    stop(p.child.pid);
  }
});
