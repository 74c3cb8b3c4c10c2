// The desktop update's faults, end to end, on an X server of the test's own
// (the installed copies, the published versions, the gates and the panel's
// reading are e2e/desktop_update_steps.mjs's). The served folder is the
// test's own, so that it can hold a download's second half back; the
// versions on it are published by tools/release:
//   1.2.0  the test build behind a gate        1.3.0  a program that exits at once
//   1.4.0  a program that never answers        1.5.0  a file that cannot be executed
//   1.6.0  the test build behind a gate, with 4,000 more files
//   1.7.0  a file one byte over the build's unpacked bound (a sparse file,
//          so the archive is small), signed with the real key
//   1.8.0  one entry more than the build's bound of entries, likewise
// Each fault stops or kills the running 1.1.0 at one point of its update, or
// lets the new version fail; then a start through `current` must open a
// window, and versions/ and the program's temporary folder must hold nothing
// that this start does not remove. A full disk (the install root's, then the
// download folder's: a small tmpfs), a write that fails while unpacking (the
// test build's CORVANA_TEST_FAIL_WRITES_AFTER) and the hostile archives must
// fail the update with the panel's failure text and the reason in the log,
// leave the running 1.1.0, `current` and the earlier version `previous` names
// as they were, leave nothing behind, and both versions must start. Two
// copies of one installed root must not break each other: one updates while
// the other runs, and one starts while the other unpacks the large release.
// Waits are bounded by START_MS and STEP_MS (e2e/desktop_update_steps.mjs).
// Usage: node e2e/desktop_update_faults.test.mjs <corvana-desktop-test>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readlinkSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closeWindow, freePort, sleep, until } from './desktop_host.mjs';
import {
  START_MS, STEP_MS, UpdateRig, alive, buildSetting, downloadFolders, panel, press, processState, showsStatus,
  versionFolders,
} from './desktop_update_steps.mjs';

const LARGE_FILES = 4000;
const OLD = '1.1.0-a';
const PREVIOUS = '1.0.0-p';

let rig;
let site;

before(async () => {
  rig = await UpdateRig.start();
  site = await rig.startSite();
  rig.publishGated(site, '1.2.0', rig.key);
  rig.publish(site, '1.3.0', rig.key, '#!/bin/sh\nexit 1\n');
  rig.publish(site, '1.4.0', rig.key, '#!/bin/sh\nexec sleep 600\n');
  rig.publish(site, '1.5.0', rig.key, Buffer.alloc(4096, 0xa5));
  const data = {};
  for (let i = 0; i < LARGE_FILES; i++) data[`data/${String(i % 40)}/${i}.txt`] = `file ${i}\n`;
  rig.publishGated(site, '1.6.0', rig.key, data);
  rig.publishArchive(site, '1.7.0', rig.key, hostileArchive('oversized', (folder) => {
    writeFileSync(path.join(folder, 'zeros'), '');
    truncateSync(path.join(folder, 'zeros'), buildSetting('CORVANA_UPDATE_MAX_UNPACKED_BYTES') + 1);
  }));
  rig.publishArchive(site, '1.8.0', rig.key, hostileArchive('over-many', (folder) => {
    mkdirSync(path.join(folder, 'many'));
    for (let i = 0; i < buildSetting('CORVANA_UPDATE_MAX_UNPACKED_ENTRIES'); i++) {
      writeFileSync(path.join(folder, 'many', String(i)), '');
    }
  }));
});

// A gzip tar (sparse files kept sparse) of a folder holding an executable
// corvana-desktop and what `fill` puts beside it.
function hostileArchive(name, fill) {
  const folder = path.join(rig.work, `hostile-${name}`);
  mkdirSync(folder);
  writeFileSync(path.join(folder, 'corvana-desktop'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  fill(folder);
  const archive = `${folder}.tar.gz`;
  execFileSync('tar', ['--create', '--gzip', '--sparse', '--file', archive, '-C', folder, '.']);
  return archive;
}

after(async () => {
  await rig?.stop();
});

const archiveUrl = (version) => `/desktop/releases/v${version}/corvana-desktop-${version}-linux-x86_64.tar.gz`;
const currentOf = (root) => readlinkSync(path.join(root, 'current'));
const newFolders = (root) => versionFolders(root).filter((name) => name !== OLD);

// Everything under `folder`, counted.
function entries(folder) {
  let count = 0;
  for (const item of readdirSync(folder, { withFileTypes: true })) {
    count += 1;
    if (item.isDirectory()) count += entries(path.join(folder, item.name));
  }
  return count;
}

// An installed 1.1.0 named `name` (installedRoot's `options`), started with
// `env` and a gate for its new version, once its panel offers `version`.
async function startOffered(name, version, env = {}, options = {}) {
  rig.offer(site, version);
  const installed = rig.installedRoot(name, options);
  const gate = rig.gate(name);
  const nextInspector = `127.0.0.1:${await freePort()}`;
  const p = await rig.startInstalled(installed, site.base,
    { CORVANA_TEST_GATE: gate.file, CORVANA_TEST_NEXT_INSPECTOR: nextInspector, ...env });
  await showsStatus(p.s, `发现新版本 ${version}`);
  return { installed, root: installed.root, gate, nextInspector, p };
}

// A start through `current` (or the link `through`): its window opens as
// `version`, and once it is up versions/ holds `folders` (sorted) and the
// temporary folder no download.
async function startsThroughCurrent(installed, version, folders, through = 'current') {
  const again = await rig.startInstalled(installed, site.base, { CORVANA_TEST_VERSION: version }, through);
  try {
    await until(async () => (await panel(again.s)).version === `当前版本 v${version}`, STEP_MS, `version ${version}`);
    assert.ok(rig.windowOf(again.pid), 'a window on screen');
    await until(() => versionFolders(installed.root).join(' ') === folders.join(' '), STEP_MS,
      `versions/ holding ${folders.join(' ')} (it held ${versionFolders(installed.root).join(' ')} at the start)`);
    await until(() => downloadFolders(installed.tmp).length === 0, STEP_MS,
      `no download left (${downloadFolders(installed.tmp).join(' ')} at the start)`);
  } finally {
    await rig.end(again);
  }
}

// Stops process `pid` as soon as a new folder appears under versions/ (while
// it unpacks); its name. Polled every millisecond or so, without blocking
// this process, which serves the download.
async function stopWhenUnpacking(root, pid) {
  const deadline = Date.now() + START_MS;
  for (;;) {
    const [fresh] = newFolders(root);
    if (fresh) {
      process.kill(pid, 'SIGSTOP');
      return fresh;
    }
    if (!alive(pid)) throw new Error('the program ended before it unpacked a folder');
    if (Date.now() > deadline) throw new Error(`no folder was unpacked within ${START_MS / 1000} s`);
    await sleep(1);
  }
}

const stopped = (pid, what) => until(() => {
  if (!alive(pid)) throw new Error(`the program ended while waiting for ${what}`);
  return processState(pid) === 'T';
}, STEP_MS, what);

test('killed during the download: the download is left to the next start, which removes it', async () => {
  const held = site.hold(archiveUrl('1.6.0'));
  const { installed, root, p } = await startOffered('during-download', '1.6.0');
  try {
    await press(p.s, '立即更新');
    await held.reached;
    const file = () => downloadFolders(installed.tmp).map((name) => path.join(installed.tmp, name, 'release.download'))
      .find((candidate) => existsSync(candidate) && statSync(candidate).size > 0);
    await until(file, STEP_MS, 'the first half downloaded');
    rig.kill(p.pid);
    assert.deepEqual(versionFolders(root), [OLD]);
    assert.equal(downloadFolders(installed.tmp).length, 1);
  } finally {
    held.release();
    await rig.end(p);
  }
  assert.equal(currentOf(root), path.join('versions', OLD));
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('killed after the signature check: nothing was unpacked', async () => {
  const { installed, root, p } = await startOffered('after-check', '1.2.0', { CORVANA_TEST_STOP_AT: 'verified' });
  try {
    await press(p.s, '立即更新');
    await stopped(p.pid, 'the program held after the check');
    assert.deepEqual(versionFolders(root), [OLD]);
  } finally {
    await rig.end(p);
  }
  assert.equal(currentOf(root), path.join('versions', OLD));
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('killed during the unpacking: the half-unpacked folder goes at the next start', async () => {
  const { installed, root, p } = await startOffered('during-unpacking', '1.6.0');
  try {
    await press(p.s, '立即更新');
    const fresh = await stopWhenUnpacking(root, p.pid);
    assert.ok(entries(path.join(root, 'versions', fresh)) < LARGE_FILES, 'caught half-way');
    assert.equal(currentOf(root), path.join('versions', OLD));
  } finally {
    await rig.end(p);
  }
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('killed after the unpacking: the complete folder never became current, and goes at the next start', async () => {
  const { installed, root, gate, p } = await startOffered('after-unpacking', '1.2.0', { CORVANA_TEST_STOP_AT: 'unpacked' });
  try {
    await press(p.s, '立即更新');
    await stopped(p.pid, 'the program held after the unpacking');
    const [fresh] = newFolders(root);
    assert.ok(statSync(path.join(root, 'versions', fresh, 'corvana-desktop')).mode & 0o100);
    assert.equal(currentOf(root), path.join('versions', OLD));
    assert.equal(gate.started(), undefined);
  } finally {
    await rig.end(p);
  }
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('killed after the new version started, before its byte: it runs on, not current, and its folder goes once it has ended', async () => {
  const { installed, root, gate, nextInspector, p } = await startOffered('before-byte', '1.2.0');
  let orphan;
  try {
    await press(p.s, '立即更新');
    orphan = Number((await until(gate.started, START_MS, 'the new version started'))[0]);
    rig.running.add(orphan);
    rig.kill(p.pid);
    // Its byte finds nobody: it is not ended by that, and says so.
    gate.open();
    const shown = await rig.attach(nextInspector);
    await until(async () => (await panel(shown.session)).version === '当前版本 v1.2.0', STEP_MS, 'version 1.2.0');
    await shown.stop();
    await until(() => p.log().includes('ended before it could make this version current'), STEP_MS, 'its word');
    assert.ok(alive(orphan));
  } finally {
    await rig.end(p);
  }
  assert.equal(currentOf(root), path.join('versions', OLD));
  const [fresh] = newFolders(root);
  await startsThroughCurrent(installed, '1.1.0', [OLD, fresh].sort());
  rig.kill(orphan);
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('killed after the new version sent its byte, before the switch: the old version stays current', async () => {
  const { installed, root, gate, nextInspector, p } = await startOffered('after-byte', '1.2.0');
  let orphan;
  try {
    await press(p.s, '立即更新');
    orphan = Number((await until(gate.started, START_MS, 'the new version started'))[0]);
    rig.running.add(orphan);
    // Held, so that the byte waits in the pipe unread, then killed there.
    process.kill(p.pid, 'SIGSTOP');
    gate.open();
    const shown = await rig.attach(nextInspector);
    await shown.stop();
    await sleep(500);
    rig.kill(p.pid);
    assert.ok(alive(orphan));
  } finally {
    await rig.end(p);
  }
  assert.equal(currentOf(root), path.join('versions', OLD));
  const [fresh] = newFolders(root);
  await startsThroughCurrent(installed, '1.1.0', [OLD, fresh].sort());
  rig.kill(orphan);
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

test('the window closed while the new version starts: it is stopped and its folder removed', async () => {
  const { installed, root, gate, p } = await startOffered('window-closed', '1.2.0');
  try {
    await press(p.s, '立即更新');
    const started = Number((await until(gate.started, START_MS, 'the new version started'))[0]);
    rig.running.add(started);
    await closeWindow(rig.x.display, await until(() => rig.windowOf(p.pid), STEP_MS, 'the window'));
    const ended = await Promise.race([p.exited, sleep(STEP_MS).then(() => `still running after ${STEP_MS / 1000} s`)]);
    assert.deepEqual(ended, { code: 0, signal: null }, p.log());
    assert.match(p.log(), /the restart into the new version failed: .* the restart was abandoned/);
    assert.ok(!alive(started), 'the new version stopped');
    assert.deepEqual(versionFolders(root), [OLD]);
    assert.equal(currentOf(root), path.join('versions', OLD));
  } finally {
    await rig.end(p);
  }
  await startsThroughCurrent(installed, '1.1.0', [OLD]);
});

for (const [name, version, reason, wait] of [
  ['a new version that exits at once', '1.3.0', 'ended before it reported that it started', STEP_MS],
  ['a new version that never answers', '1.4.0', 'did not report that it started within 30000 ms', 30000 + STEP_MS],
  ['a new version that cannot be executed', '1.5.0', 'Exec format error', STEP_MS],
]) {
  test(`${name}: the update fails, the program goes on, nothing of it is left`, async () => {
    const { installed, root, p } = await startOffered(version.replaceAll('.', '-'), version);
    try {
      await press(p.s, '立即更新');
      await showsStatus(p.s, '更新失败，请稍后重试', wait);
      assert.match(p.log(), new RegExp(`the restart into the new version failed: .*${reason}`));
      assert.deepEqual(versionFolders(root), [OLD]);
      assert.equal(currentOf(root), path.join('versions', OLD));
      assert.equal(p.child.exitCode, null);
    } finally {
      await rig.end(p);
    }
    await startsThroughCurrent(installed, '1.1.0', [OLD]);
  });
}

// A full disk, a failing one and a hostile build signed with the real key:
// each update fails before anything is started, and leaves the running
// version, `current`, the version `previous` names and nothing else.
for (const c of [
  { id: 'root-disk', name: 'the install disk without room for the unpacking (the download fits)', version: '1.2.0',
    options: { rootDisk: '12m' }, reason: /not enough free space on the disk of .*\/versions: / },
  { id: 'download-disk', name: 'the download folder\'s disk without room for the download', version: '1.2.0',
    options: { tmpDisk: '8m' }, reason: /not enough free space on the disk of .*\/corvana-update-\w+: / },
  { id: 'failed-write', name: 'a write that fails while unpacking', version: '1.2.0',
    env: { CORVANA_TEST_FAIL_WRITES_AFTER: '65536' }, reason: /cannot write .*\/corvana-desktop-test: Input\/output error/ },
  { id: 'oversized', name: 'a signed archive that unpacks to more than the bound', version: '1.7.0',
    reason: /the release unpacks to more than \d+ bytes .*, the most an update unpacks \(at "\.\/zeros"/ },
  { id: 'over-many', name: 'a signed archive of more entries than the bound', version: '1.8.0',
    reason: /the release holds more than \d+ entries, the most an update unpacks/ },
]) {
  test(`${c.name}: nothing is installed, and the running and the previous version both start`, async (t) => {
    let offered;
    try {
      offered = await startOffered(c.id, c.version, c.env, { previous: true, ...c.options });
    } catch (error) {
      if (!error.message.startsWith('cannot mount')) throw error;
      t.skip(error.message);
      return;
    }
    const { installed, root, gate, p } = offered;
    try {
      await press(p.s, '立即更新');
      await showsStatus(p.s, '更新失败，请稍后重试');
      assert.match(p.log(), c.reason);
      assert.deepEqual(versionFolders(root), [PREVIOUS, OLD]);
      assert.equal(currentOf(root), path.join('versions', OLD));
      assert.equal(readlinkSync(path.join(root, 'previous')), path.join('versions', PREVIOUS));
      assert.deepEqual(downloadFolders(installed.tmp), []);
      assert.equal(gate.started(), undefined, 'nothing was started');
      assert.equal(p.child.exitCode, null, 'the running version goes on');
    } finally {
      await rig.end(p);
    }
    await startsThroughCurrent(installed, '1.1.0', [PREVIOUS, OLD]);
    await startsThroughCurrent(installed, '1.0.0', [PREVIOUS, OLD], 'previous');
  });
}

test('two copies: one updates while the other runs, which keeps its folder and goes on working', async () => {
  const { installed, root, gate, nextInspector, p: first } = await startOffered('two-copies', '1.2.0');
  const second = await rig.startInstalled(installed, site.base);
  let updated;
  try {
    gate.open();
    await press(first.s, '立即更新');
    const ended = await Promise.race([first.exited, sleep(START_MS).then(() => `still running after ${START_MS / 1000} s`)]);
    assert.deepEqual(ended, { code: 0, signal: null }, first.log());
    updated = Number(gate.started()[0]);
    rig.running.add(updated);
    const shown = await rig.attach(nextInspector);
    await showsStatus(shown.session, '当前已是最新版本');
    await shown.stop();
    const [fresh] = newFolders(root);
    assert.equal(currentOf(root), path.join('versions', fresh));
    assert.equal(readlinkSync(path.join(root, 'previous')), path.join('versions', OLD));
    await sleep(1000);  // the new version's clean-up, once the first copy ended
    assert.deepEqual(versionFolders(root), [OLD, fresh].sort(), 'the second copy still runs from 1.1.0');

    // The other copy answers as before, from the folder it runs from.
    assert.deepEqual(await panel(second.s), { status: '发现新版本 1.2.0', version: '当前版本 v1.1.0', button: '立即更新' });
    assert.ok(alive(second.pid));
  } finally {
    await rig.end(first);
    await rig.end(second);
    if (updated) rig.kill(updated);
  }
  // 1.1.0 stays as the previous version.
  await startsThroughCurrent(installed, '1.2.0', [OLD, ...newFolders(root)].sort());
});

test('two copies: one starts while the other unpacks a large release; both go on, and a later start works', async () => {
  const { installed, root, gate, nextInspector, p: first } = await startOffered('start-during-unpack', '1.6.0');
  let second;
  let updated;
  try {
    gate.open();
    await press(first.s, '立即更新');
    const fresh = await stopWhenUnpacking(root, first.pid);
    second = await rig.startInstalled(installed, site.base);
    await until(() => second.log().includes('another copy is installing an update'), STEP_MS, 'the second copy\'s clean-up');
    assert.ok(existsSync(path.join(root, 'versions', fresh)), 'the folder being unpacked is kept');
    process.kill(first.pid, 'SIGCONT');

    const ended = await Promise.race([first.exited, sleep(START_MS).then(() => `still running after ${START_MS / 1000} s`)]);
    assert.deepEqual(ended, { code: 0, signal: null }, first.log());
    updated = Number(gate.started()[0]);
    rig.running.add(updated);
    const shown = await rig.attach(nextInspector);
    await until(async () => (await panel(shown.session)).version === '当前版本 v1.6.0', STEP_MS, 'version 1.6.0');
    await shown.stop();
    assert.equal(currentOf(root), path.join('versions', fresh));
    assert.equal(entries(path.join(root, 'versions', fresh)) > LARGE_FILES, true);

    assert.deepEqual(await panel(second.s), { status: '发现新版本 1.6.0', version: '当前版本 v1.1.0', button: '立即更新' });
    assert.ok(alive(second.pid));
  } finally {
    await rig.end(first);
    if (second) await rig.end(second);
    if (updated) rig.kill(updated);
  }
  await startsThroughCurrent(installed, '1.6.0', [OLD, ...newFolders(root)].sort());
});
