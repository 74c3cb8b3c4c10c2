// Publishing for Windows with tools/release, then the update from what it
// published, under wine: the stand-in program's 1.1.0 installed, tools/release
// publishing 1.2.0 (a small Linux program folder and the stand-in's 1.2.0
// installer, code-signed with a certificate the test makes), the installer
// and its signature beside the Linux archive under releases/v1.2.0/ and a
// windows-x86_64-nsis entry in the same latest.json, whose signature
// minisign and whose code signature osslsigncode accept; then the update
// facility without a window (update_windows_e2e, as 1.1.0) finds 1.2.0 on the
// server, checks it and starts the installer, which installs 1.2.0 in passive
// mode (on the wine session's X server) and starts it with the arguments.
// Usage: node e2e/windows_release.test.mjs <update_windows_e2e.exe> <folder of the test installers>
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { wineDisplay } from './wine_session.mjs';

const [probe, installers] = process.argv.slice(2);
const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const INSTALLER = 'corvana_1.2.0_x64-setup.exe';
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvana';

let work;
let site;
let server;
let base;
let display;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function wine(program, args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn('wine', [program, ...args], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    child.on('exit', (status) => resolve({ status, out: out.replace(/\r/g, '') }));
  });
}

function installRoot() {
  const local = execFileSync('wine', ['cmd', '/c', 'echo %LOCALAPPDATA%'], { encoding: 'utf8' }).trim();
  return path.join(execFileSync('winepath', ['-u', local], { encoding: 'utf8' }).trim(), 'Programs', 'Corvana');
}

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), 'corvana-windows-release-'));
  site = path.join(work, 'desktop');
  mkdirSync(site);
  server = http.createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/desktop\//, ''));
    if (!file.startsWith(site) || !existsSync(file)) return res.writeHead(404).end();
    const body = readFileSync(file);
    res.writeHead(200, { 'Content-Length': body.length }).end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
  // Every Windows program of the test sees the session's display, as on a desktop.
  display = wineDisplay();
  process.env.DISPLAY = display;
  rmSync(installRoot(), { recursive: true, force: true });
});

after(() => {
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test('tools/release publishes the signed Windows installer beside the Linux archive, and the update installs it', async () => {
  execFileSync('minisign', ['-G', '-W', '-p', path.join(work, 'k.pub'), '-s', path.join(work, 'k.key')], { stdio: 'ignore' });
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Corvana test signer',
                           '-keyout', path.join(work, 'sign.key'), '-out', path.join(work, 'sign.pem')], { stdio: 'ignore' });
  const program = path.join(work, 'linux-program');
  mkdirSync(program);
  writeFileSync(path.join(program, 'corvana-desktop'), '#!/bin/sh\n');
  chmodSync(path.join(program, 'corvana-desktop'), 0o755);

  const published = spawnSync(path.join(SOURCE_DIR, 'tools', 'release'), [
    '--version', '1.2.0', '--secret-key', path.join(work, 'k.key'), '--desktop-dir', site, '--server-base-url', base,
    '--program-dir', program, '--windows-installer', path.join(installers, INSTALLER),
    '--code-signing-cert', path.join(work, 'sign.pem'), '--code-signing-key', path.join(work, 'sign.key'),
  ], { encoding: 'utf8' });
  assert.equal(published.status, 0, published.stderr);
  const release = path.join(site, 'releases', 'v1.2.0');
  assert.deepEqual(readdirSync(release).sort(), ['corvana-desktop-1.2.0-linux-x86_64.tar.gz',
    'corvana-desktop-1.2.0-linux-x86_64.tar.gz.minisig', INSTALLER, `${INSTALLER}.minisig`]);
  const manifest = JSON.parse(readFileSync(path.join(site, 'latest.json'), 'utf8'));
  assert.deepEqual(Object.keys(manifest.platforms).sort(), ['linux-x86_64-tar', 'windows-x86_64-nsis']);
  const entry = manifest.platforms['windows-x86_64-nsis'];
  assert.equal(entry.url, `${base}/desktop/releases/v1.2.0/${INSTALLER}`);
  assert.equal(Buffer.from(entry.signature, 'base64').toString(), readFileSync(path.join(release, `${INSTALLER}.minisig`), 'utf8'));
  const verified = execFileSync('minisign', ['-V', '-p', path.join(work, 'k.pub'), '-m', path.join(release, INSTALLER)],
                                { encoding: 'utf8' });
  assert.match(verified, new RegExp(`Trusted comment: ${INSTALLER.replace(/\./g, '\\.')}: corvana-desktop 1\\.2\\.0 for windows-x86_64-nsis`));
  const codeSigned = spawnSync('osslsigncode', ['verify', '-CAfile', path.join(work, 'sign.pem'), '-in', path.join(release, INSTALLER)],
                               { encoding: 'utf8' });
  assert.equal(codeSigned.status, 0, codeSigned.stdout + codeSigned.stderr);
  assert.match(codeSigned.stdout, /Signature verification: ok/);

  // 1.1.0 installed, then the update from the server.
  const installed = await wine(path.join(installers, 'corvana_1.1.0_x64-setup.exe'), ['/S']);
  assert.equal(installed.status, 0, installed.out);
  const record = path.join(work, 'started.txt');
  const update = await wine(probe, [`${base}/desktop/latest.json`, readFileSync(path.join(work, 'k.pub')).toString('base64'),
                                    '1.1.0', '--from-update'], { DISPLAY: display, CORVANA_TEST_RECORD: record });
  assert.equal(update.status, 0, update.out);
  assert.match(update.out, /installer started\n$/);
  for (const end = Date.now() + 60000; Date.now() < end && !existsSync(record); ) await sleep(200);
  assert.match(readFileSync(record, 'utf8'), /^1\.2\.0 "?[A-Z]:\\.*\\app-1\.2\.0-\d+\\corvana-desktop\.exe"? --from-update\n$/);
  const versions = readdirSync(installRoot()).filter((n) => n.startsWith('app-'));
  assert.equal(versions.length, 1);
  assert.match(versions[0], /^app-1\.2\.0-/);

  const removed = await wine(path.join(installRoot(), 'uninstall.exe'), ['/S']);
  assert.equal(removed.status, 0, removed.out);
  for (const end = Date.now() + 20000; Date.now() < end && existsSync(installRoot()); ) await sleep(200);
  assert.equal(existsSync(installRoot()), false);
  assert.equal(spawnSync('wine', ['reg', 'query', UNINSTALL_KEY]).status, 1);
});
