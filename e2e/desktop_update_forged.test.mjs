// Forged manifests against the real program, on an X server of the test's
// own. The manifest is not signed: whoever controls the server or the
// network can announce any version and point it at any file with its
// signature. Each case serves such a manifest for a genuine archive, signed
// with the programs' own key, that is not what the manifest says:
//   the genuine 1.2.0 announced as 9.9.9 to a running 1.3.0 (a rollback);
//   another platform's genuine release under this platform's key.
// Each is refused after its download: the panel says "更新失败，请稍后重试",
// the reason is on standard error, versions/ and `current` are as they were,
// the program's temporary folder is empty and the program keeps running.
// Usage: node e2e/desktop_update_forged.test.mjs <corvana-desktop-test>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { UpdateRig, panel, press, showsStatus, sleep, versionFolders } from './desktop_update_steps.mjs';

let rig;
let site;

before(async () => {
  rig = await UpdateRig.start();
  site = await rig.startSite();
  // The genuine 1.2.0, published as a call centre publishes it: the test
  // build as 1.2.0, which would install and start if it were taken.
  rig.publishGated(site, '1.2.0', rig.key);
});

after(async () => {
  await rig?.stop();
});

const GENUINE_ARCHIVE = 'corvana-desktop-1.2.0-linux-x86_64.tar.gz';

// Serves a manifest announcing `version` with `url` (a path under the site)
// and the signature file `signatureFile` under this platform's key.
function announce(version, url, signatureFile) {
  const manifest = {
    version,
    notes: `版本 ${version}`,
    pub_date: '2026-12-01T08:00:00Z',
    platforms: {
      'linux-x86_64-tar': { url: `${site.base}${url}`, signature: readFileSync(signatureFile).toString('base64') },
    },
  };
  writeFileSync(path.join(site.dir, 'latest.json'), JSON.stringify(manifest));
}

// Starts an installed copy running as `running`, lets it find the announced
// `version`, presses 立即更新 and requires the refusal with `reason` in its
// log and nothing installed.
async function expectRefused(name, running, version, reason) {
  const installed = rig.installedRoot(name);
  const p = await rig.startInstalled(installed, site.base, { CORVANA_TEST_VERSION: running });
  try {
    await showsStatus(p.s, `发现新版本 ${version}`);
    await press(p.s, '立即更新');
    await showsStatus(p.s, '更新失败，请稍后重试');
    assert.deepEqual(await panel(p.s), { status: '更新失败，请稍后重试', version: `当前版本 v${running}`, button: '检查更新' });
    assert.ok(p.log().includes(reason), p.log());
    assert.deepEqual(versionFolders(installed.root), ['1.1.0-a']);
    assert.equal(readlinkSync(path.join(installed.root, 'current')), path.join('versions', '1.1.0-a'));
    assert.deepEqual(readdirSync(installed.tmp), [], 'the download is gone');
    await sleep(500);
    assert.equal(p.child.exitCode, null, 'the program keeps running');
  } finally {
    await rig.end(p);
  }
}

test('the genuine 1.2.0 announced as 9.9.9 is refused by a running 1.3.0', async () => {
  const release = `/desktop/releases/v1.2.0/${GENUINE_ARCHIVE}`;
  announce('9.9.9', release, path.join(site.dir, 'releases', 'v1.2.0', `${GENUINE_ARCHIVE}.minisig`));
  await expectRefused('rollback', '1.3.0', '9.9.9',
    "the update's signature is for another release than the manifest announces: version 1.2.0, not 9.9.9");
});

test("another platform's genuine release under this platform's key is refused", async () => {
  // The same program folder published for another platform: its archive and
  // signature as that platform's publishing leaves them.
  const file = 'corvana-desktop-1.2.0-windows-x86_64.tar.gz';
  const folder = path.join(site.dir, 'releases', 'v1.2.0-windows');
  mkdirSync(folder);
  copyFileSync(path.join(site.dir, 'releases', 'v1.2.0', GENUINE_ARCHIVE), path.join(folder, file));
  execFileSync('minisign', ['-S', '-s', rig.key.secret, '-m', path.join(folder, file),
    '-t', `${file}: corvana-desktop 1.2.0 for windows-x86_64-nsis`], { stdio: 'ignore' });
  announce('1.2.0', `/desktop/releases/v1.2.0-windows/${file}`, path.join(folder, `${file}.minisig`));
  await expectRefused('other-platform', '1.1.0', '1.2.0',
    "the update's signature is for another release than the manifest announces: platform windows-x86_64-nsis, " +
    'not linux-x86_64-tar');
});
