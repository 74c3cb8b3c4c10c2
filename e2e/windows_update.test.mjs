// The update facility of the Windows program, under wine, end to end against
// a server on 127.0.0.1: update_windows_e2e (the facility without a window)
// checks the manifest, downloads the installer with its progress, checks its
// signature and its trusted comment, and starts it passive as an update with
// its process id and arguments, then ends with status 0. The installer here is
// recording_installer, which records how it was started. Forged manifests
// (an older signed release announced as newer, another platform's file, a
// changed file) start nothing and end with status 1.
// Usage: node e2e/windows_update.test.mjs <update_windows_e2e.exe> <recording_installer.exe>
// (WINEPREFIX and WINEDEBUG come from ctest, whose fixture runs the wineserver.)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

const [probe, recordingInstaller] = process.argv.slice(2);
const PLATFORM = 'windows-x86_64-nsis';
const RUNNING = '1.1.0';

let dir;
let server;
let base;
let key;

function sign(file, comment, secretKey) {
  execFileSync('minisign', ['-S', '-s', secretKey, '-m', file, '-x', `${file}.minisig`, '-t', comment], {
    stdio: 'ignore',
  });
  return readFileSync(`${file}.minisig`).toString('base64');
}

// A release as tools/release publishes it: the installer under
// releases/v<version>/, signed with a trusted comment naming it.
function publish(version, { platform = PLATFORM, bytes } = {}) {
  const name = `corvana_${version}_x64-setup.exe`;
  const folder = path.join(dir, 'site', 'desktop', 'releases', `v${version}`);
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, name);
  if (bytes) writeFileSync(file, bytes);
  else copyFileSync(recordingInstaller, file);
  const signature = sign(file, `${name}: corvana-desktop ${version} for ${platform}`, key.secret);
  return { url: `${base}/desktop/releases/v${version}/${name}`, signature, file };
}

function announce(version, release) {
  const manifest = { version, notes: `版本 ${version}`, pub_date: '2026-12-01T08:00:00Z',
                     platforms: { [PLATFORM]: { url: release.url, signature: release.signature } } };
  writeFileSync(path.join(dir, 'site', 'desktop', 'latest.json'), JSON.stringify(manifest));
}

// Runs the facility with `args` and resolves its status and output.
function runProbe(args, record, { endpoint = `${base}/desktop/latest.json`, env = {} } = {}) {
  return new Promise((resolve) => {
    const child = spawn('wine', [probe, endpoint, key.public, RUNNING, ...args], {
      env: { ...process.env, CORVANA_TEST_RECORD: record, CORVANA_TEST_TEMP: path.join(dir, 'temp'), ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    child.on('exit', (status) => resolve({ status, out: out.replace(/\r/g, '') }));
  });
}

async function waitFor(file, ms = 20000) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    if (existsSync(file) && readFileSync(file, 'utf8').includes('\n')) return readFileSync(file, 'utf8');
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${file} was never written`);
}

before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), 'corvana-windows-update-'));
  mkdirSync(path.join(dir, 'site', 'desktop'), { recursive: true });
  mkdirSync(path.join(dir, 'temp'));
  execFileSync('minisign', ['-G', '-W', '-p', path.join(dir, 'key.pub'), '-s', path.join(dir, 'key.sec')], {
    stdio: 'ignore',
  });
  key = { public: readFileSync(path.join(dir, 'key.pub')).toString('base64'), secret: path.join(dir, 'key.sec') };
  server = http.createServer((req, res) => {
    // A download that sends its headers and a few bytes, then nothing.
    if (req.url.startsWith('/stall/')) {
      res.writeHead(200, { 'Content-Length': 1000 });
      res.write('MZ stalled');
      return;
    }
    const file = path.join(dir, 'site', decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(path.join(dir, 'site')) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const body = readFileSync(file);
    res.writeHead(200, { 'Content-Length': body.length }).end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(() => {
  server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('a signed newer release is downloaded with its progress and its installer started passive as an update', async () => {
  const release = publish('1.2.0');
  announce('1.2.0', release);
  const record = path.join(dir, 'genuine.txt');
  const { status, out } = await runProbe(['--first', 'with space', '报表'], record);
  assert.equal(status, 0, out);
  const lines = out.trim().split('\n');
  const pid = Number(lines[0].match(/^pid (\d+)$/)[1]);
  const size = readFileSync(release.file).length;
  assert.equal(lines[1], `started ${size}`);
  const progress = lines.filter((l) => l.startsWith('progress ')).map((l) => Number(l.slice(9)));
  assert.equal(progress.reduce((a, b) => a + b, 0), size);
  assert.deepEqual(lines.slice(-2), ['finished', 'installer started']);
  // The installer waited for this process, then recorded its command line.
  const [waited, commandLine] = (await waitFor(record)).split('\n');
  assert.equal(waited, 'waited');
  assert.match(commandLine, /^"?[^"]*[\\/]corvana-update-[A-Za-z0-9]{6}\\installer\.exe"? /);
  assert.equal(commandLine.replace(/^.*installer\.exe"? /, ''),
               `/PASSIVE /UPDATE /PID=${pid} -- --first "with space" 报表`);
});

test('forged manifests start nothing', async () => {
  const older = publish('1.0.0');
  const linux = publish('1.3.0', { platform: 'linux-x86_64-tar' });
  const changed = publish('1.4.0');
  writeFileSync(changed.file, Buffer.concat([readFileSync(changed.file), Buffer.from('tail')]));
  const cases = [
    ['an older signed release announced as newer', '1.2.0', older, /another release than the manifest announces/],
    ["another platform's release", '1.3.0', linux, /another release than the manifest announces/],
    ['a file changed after signing', '1.4.0', changed, /does not match its signature/],
  ];
  for (const [what, version, release, reason] of cases) {
    announce(version, release);
    const record = path.join(dir, `forged-${version}.txt`);
    const { status, out } = await runProbe([], record);
    assert.equal(status, 1, `${what}: ${out}`);
    assert.match(out, /refused: /, what);
    assert.match(out, reason, what);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(existsSync(record), false, `${what}: an installer ran`);
  }
  // Nothing is left in the temporary folder: each refused download's folder
  // went at once, the installer of the first test at the next start.
  assert.deepEqual(readdirSync(path.join(dir, 'temp')), []);
});

test('no update when the announced version is not newer', async () => {
  announce(RUNNING, publish(RUNNING));
  const { status, out } = await runProbe([], path.join(dir, 'none.txt'));
  assert.equal(status, 0, out);
  assert.match(out, /^pid \d+\nno update\n$/);
});

test('a download that fails, a server out of reach and a release too large start nothing', async () => {
  const genuine = publish('1.6.0');
  const closed = http.createServer();
  await new Promise((r) => closed.listen(0, '127.0.0.1', r));
  const unreachable = `http://127.0.0.1:${closed.address().port}/desktop/latest.json`;
  await new Promise((r) => closed.close(r));
  const cases = [
    ['a missing file', { ...genuine, url: `${base}/desktop/releases/v1.6.0/missing.exe` }, {},
     /the download answered with status 404/],
    ['a release over the largest download', genuine, { env: { CORVANA_TEST_LARGEST_DOWNLOAD: '1000' } },
     /larger than the largest download, 1000 bytes/],
    ['a download that stalls', { ...genuine, url: `${base}/stall/corvana_1.6.0_x64-setup.exe` },
     { env: { CORVANA_TEST_STALL_SECONDS: '2' } }, /the download stalled: nothing arrived for 2 s/],
    ['a server out of reach', genuine, { endpoint: unreachable }, /cannot reach .* \(12029\)/],
  ];
  for (const [what, release, options, reason] of cases) {
    announce('1.6.0', release);
    const record = path.join(dir, `failed-${what.replace(/ /g, '-')}.txt`);
    const { status, out } = await runProbe([], record, options);
    assert.equal(status, 1, `${what}: ${out}`);
    assert.match(out, reason, what);
    assert.equal(existsSync(record), false, `${what}: an installer ran`);
    assert.deepEqual(readdirSync(path.join(dir, 'temp')), [], what);
  }
});
