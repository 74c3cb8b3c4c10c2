// The desktop program updating itself, end to end, on an X server of the
// test's own (the installed copies, the published versions and the panel's
// reading are e2e/desktop_update_steps.mjs's). The server is `corvana-report
// serve --desktop-dir`, and the versions on it are published by tools/release.
//   unreachable server: the silent check leaves "云更新已启用", a pressed
//     check shows "暂时无法连接更新服务器";
//   1.2.0 signed with the program's key: found, downloaded with progress,
//     installed beside the running version, started from its own folder
//     while `current` still names the old one; once its window is up,
//     `current` names it and the old program ends with status 0; the old
//     version stays as `previous`, and going back to it (README's command)
//     starts it again;
//   1.3.0 signed with another key: the install fails, nothing new under
//     versions/, the program keeps running.
// Usage: node e2e/desktop_update.test.mjs <corvana-desktop-test> <corvana-report>
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readlinkSync, symlinkSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { ARTIFACT_DIR, DESKTOP, freePort, sleep, until } from './desktop_host.mjs';
import {
  START_MS, STEP_MS, UpdateRig, downloadFolders, panel, press, showsStatus, versionFolders,
} from './desktop_update_steps.mjs';
import { startServer } from './workbench_browser.mjs';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CLI = path.resolve(process.argv[3] || path.join(SOURCE_DIR, 'build', 'native', 'corvana-report'));

let rig;
let server;
let site;

before(async () => {
  rig = await UpdateRig.start();
  const dir = path.join(rig.work, 'served');
  mkdirSync(dir);
  server = await startServer(CLI, ['--desktop-dir', dir]);
  site = { dir, base: server.url.replace(/\/$/, '') };
});

after(async () => {
  await rig?.stop();
  await server?.stop();
});

test('a malformed setting of the test build stops it with the setting named', () => {
  const cases = [
    ['CORVANA_TEST_VERSION', '1.2'],
    ['CORVANA_TEST_SERVER_BASE_URL', 'http://127.0.0.1:8080/desktop'],
    ['CORVANA_TEST_UPDATE_PUBLIC_KEY', 'not a key'],
    ['CORVANA_TEST_FAIL_WRITES_AFTER', 'many'],
  ];
  for (const [name, value] of cases) {
    const r = spawnSync(DESKTOP, [], { env: { ...process.env, DISPLAY: '', [name]: value }, encoding: 'utf8' });
    assert.notEqual(r.status, 0, name);
    assert.match(r.stderr, new RegExp(`${name} is not `), name);
  }
});

test('an unreachable server: the silent check leaves no trace, a pressed check says so', async () => {
  const installed = rig.installedRoot('unreachable');
  const closed = `http://127.0.0.1:${await freePort()}`;
  const p = await rig.startInstalled(installed, closed);
  try {
    // The silent check runs 1.5 s after the panel appears, fails (the program
    // logs the endpoint it could not reach) and leaves the panel as it was.
    await until(() => p.log().includes(`${closed}/desktop/latest.json`), 10000, 'the silent check');
    await sleep(500);
    assert.deepEqual(await panel(p.s), { status: '云更新已启用', version: '当前版本 v1.1.0', button: '检查更新' });
    await press(p.s, '检查更新');
    await showsStatus(p.s, '暂时无法连接更新服务器');
    assert.deepEqual(await panel(p.s), { status: '暂时无法连接更新服务器', version: '当前版本 v1.1.0', button: '检查更新' });
    assert.deepEqual(versionFolders(installed.root), ['1.1.0-a']);
  } finally {
    await rig.end(p);
  }
});

test('a newer version signed with the key is found, installed, and the program restarts as it', async () => {
  rig.publishGated(site, '1.2.0', rig.key);
  const installed = rig.installedRoot('installed');
  const { root } = installed;
  const gate = rig.gate('installed');
  const newInspector = `127.0.0.1:${await freePort()}`;
  const p = await rig.startInstalled(installed, site.base,
    { CORVANA_TEST_GATE: gate.file, CORVANA_TEST_NEXT_INSPECTOR: newInspector });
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
    // The new version waits at its gate before it starts, so the old one is
    // seen at the end of its download.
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

    // The new version was started from its own folder, while current still
    // names the running one.
    const [pid, startedFrom] = await until(gate.started, START_MS, 'the new version started');
    restarted = Number(pid);
    rig.running.add(restarted);
    const folders = versionFolders(root);
    assert.equal(folders.length, 2, folders.join(' '));
    const newFolder = folders.find((name) => name !== '1.1.0-a');
    assert.match(newFolder, /^1\.2\.0-[^/]+$/);
    assert.equal(startedFrom, path.join(root, 'versions', newFolder, 'corvana-desktop'));
    assert.equal(readlinkSync(path.join(root, 'current')), path.join('versions', '1.1.0-a'));
    assert.equal(p.child.exitCode, null, 'the old version waits for the new one');
    // What a cut short unpacking and a cut short switch leave, for the new
    // version's clean-up to remove.
    mkdirSync(path.join(root, 'versions', '1.2.0-cut', 'data'), { recursive: true });
    symlinkSync(path.join('versions', '1.2.0-cut'), path.join(root, '.current-0123456789ab'));

    // Once its window is up, it is current and the old program ends.
    gate.open();
    const ended = await Promise.race([p.exited, sleep(START_MS).then(() => `still running after ${START_MS / 1000} s`)]);
    assert.deepEqual(ended, { code: 0, signal: null }, p.log());
    rig.running.delete(p.pid);
    await p.driver.stop();
    assert.equal(readlinkSync(path.join(root, 'current')), path.join('versions', newFolder));

    // The program that runs now is the test build reporting 1.2.0, in a
    // window of its own; it finds itself up to date and, the old program
    // having ended, removes what was left behind and keeps the old version
    // as the previous one.
    assert.ok(readFileSync(`/proc/${restarted}/cmdline`, 'utf8').split('\0').includes('--automation'));
    const again = await rig.attach(newInspector);
    try {
      await showsStatus(again.session, '当前已是最新版本');
      assert.deepEqual(await panel(again.session), { status: '当前已是最新版本', version: '当前版本 v1.2.0', button: '检查更新' });
      await until(() => versionFolders(root).length === 2, STEP_MS, 'the cut short folder removed');
      assert.deepEqual(versionFolders(root), ['1.1.0-a', newFolder]);
      assert.equal(readlinkSync(path.join(root, 'previous')), path.join('versions', '1.1.0-a'));
      assert.equal(spawnSync('ls', ['-A', root], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean).join(' '),
        'current install.lock previous versions');
      assert.deepEqual(downloadFolders(installed.tmp), []);
      await again.session.screenshot(path.join(ARTIFACT_DIR, 'desktop_update_restarted.png'));
    } finally {
      await again.stop();
    }
  } finally {
    await rig.end(p);
    if (restarted) rig.kill(restarted);
  }

  // Going back to the previous version with README's command: it starts,
  // offers 1.2.0 again, and its clean-up removes the version it left.
  execFileSync('sh', ['-c', 'ln -sfn "$(readlink previous)" current'], { cwd: root });
  assert.equal(readlinkSync(path.join(root, 'current')), path.join('versions', '1.1.0-a'));
  const back = await rig.startInstalled(installed, site.base);
  try {
    await showsStatus(back.s, '发现新版本 1.2.0');
    assert.equal((await panel(back.s)).version, '当前版本 v1.1.0');
    await until(() => versionFolders(root).length === 1, STEP_MS, 'the version left removed');
    assert.deepEqual(versionFolders(root), ['1.1.0-a']);
  } finally {
    await rig.end(back);
  }
});

test('a version signed with another key is refused: nothing installed, the program keeps running', async () => {
  rig.publishGated(site, '1.3.0', rig.otherKey);
  const installed = rig.installedRoot('wrong-key');
  const gate = rig.gate('wrong-key');
  const p = await rig.startInstalled(installed, site.base, { CORVANA_TEST_GATE: gate.file });
  try {
    await showsStatus(p.s, '发现新版本 1.3.0');
    await press(p.s, '立即更新');
    await showsStatus(p.s, '更新失败，请稍后重试');
    assert.deepEqual(await panel(p.s), { status: '更新失败，请稍后重试', version: '当前版本 v1.1.0', button: '检查更新' });
    // Refused for the key that signed it, named in the program's log in all 16
    // digits (minisign's key file leaves out leading zeros).
    const otherKeyId = readFileSync(rig.otherKey.pub, 'utf8').match(/public key ([0-9A-F]+)/)[1].padStart(16, '0');
    assert.match(p.log(), new RegExp(otherKeyId, 'i'));
    assert.deepEqual(versionFolders(installed.root), ['1.1.0-a']);
    assert.equal(readlinkSync(path.join(installed.root, 'current')), path.join('versions', '1.1.0-a'));
    assert.deepEqual(downloadFolders(installed.tmp), []);
    await sleep(500);
    assert.equal(p.child.exitCode, null);
    assert.equal(gate.started(), undefined);
  } finally {
    await rig.end(p);
  }
});
