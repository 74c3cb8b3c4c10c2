// tools/release on a small program folder (--program-dir, nothing built),
// signed with a key pair that Debian's minisign makes for the test: the
// archive holds the folder's content at its root and minisign accepts its
// signature, latest.json names it on the server with that signature, and
// what the tool refuses leaves the release folder as it was.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RELEASE = path.join(SOURCE_DIR, 'tools', 'release');
const ARCHIVE = 'corvana-desktop-1.2.0-linux-x86_64.tar.gz';

let work;
let key;
let otherKey;
let program;

function keyPair(name) {
  execFileSync('minisign', ['-G', '-W', '-p', path.join(work, `${name}.pub`), '-s', path.join(work, `${name}.key`)], {
    stdio: 'ignore',
  });
  return { pub: path.join(work, `${name}.pub`), secret: path.join(work, `${name}.key`) };
}

function freshDir(name) {
  const dir = path.join(work, name);
  mkdirSync(dir);
  return dir;
}

// Runs tools/release with `args`; its status and both outputs.
function release(args) {
  const r = spawnSync(RELEASE, args, { encoding: 'utf8', cwd: work });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

before(() => {
  work = mkdtempSync(path.join(tmpdir(), 'corvana-release-'));
  key = keyPair('release');
  otherKey = keyPair('other');
  // A program folder: the executable and a file in a folder beside it.
  program = freshDir('program');
  writeFileSync(path.join(program, 'corvana-desktop'), '#!/bin/sh\necho 1.2.0\n');
  chmodSync(path.join(program, 'corvana-desktop'), 0o755);
  mkdirSync(path.join(program, 'modules'));
  writeFileSync(path.join(program, 'modules', 'notes.txt'), 'beside the program\n');
});

after(() => rmSync(work, { recursive: true, force: true }));

test('a published version: the signed archive of the folder and the manifest naming it', () => {
  const site = freshDir('site');
  const notes = '修复 "日报" 的合计\n第二行';
  const before = Date.now();
  const r = release(['--version', '1.2.0', '--secret-key', key.secret, '--desktop-dir', site, '--program-dir', program,
    '--server-base-url', 'http://127.0.0.1:8080', '--notes', notes]);
  assert.equal(r.status, 0, r.stderr);

  const releaseDir = path.join(site, 'releases', 'v1.2.0');
  assert.deepEqual(readdirSync(site).sort(), ['latest.json', 'releases']);
  assert.deepEqual(readdirSync(releaseDir).sort(), [ARCHIVE, `${ARCHIVE}.minisig`]);
  const archive = path.join(releaseDir, ARCHIVE);

  const manifest = JSON.parse(readFileSync(path.join(site, 'latest.json'), 'utf8'));
  assert.deepEqual(Object.keys(manifest), ['version', 'notes', 'pub_date', 'platforms']);
  assert.equal(manifest.version, '1.2.0');
  assert.equal(manifest.notes, notes);
  assert.match(manifest.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  const published = Date.parse(manifest.pub_date);
  assert.ok(published >= Math.floor(before / 1000) * 1000 && published <= Date.now(), manifest.pub_date);
  assert.deepEqual(manifest.platforms, {
    'linux-x86_64-tar': {
      url: `http://127.0.0.1:8080/desktop/releases/v1.2.0/${ARCHIVE}`,
      signature: readFileSync(`${archive}.minisig`).toString('base64'),
    },
  });

  // minisign accepts the signature with the pair's public key, and the trusted
  // comment names the file, the version and the platform in the one form the
  // program accepts; the other key's is refused.
  const verified = spawnSync('minisign', ['-V', '-p', key.pub, '-m', archive], { encoding: 'utf8' });
  assert.equal(verified.status, 0, verified.stderr);
  assert.ok(verified.stdout.split('\n').includes(`Trusted comment: ${ARCHIVE}: corvana-desktop 1.2.0 for linux-x86_64-tar`),
    verified.stdout);
  assert.notEqual(spawnSync('minisign', ['-V', '-p', otherKey.pub, '-m', archive]).status, 0);

  // The folder's content at the archive's root, the executable still executable.
  const listing = execFileSync('tar', ['-tzvf', archive], { encoding: 'utf8' }).trim().split('\n');
  const names = listing.map((line) => line.split(/\s+/).at(-1)).sort();
  assert.deepEqual(names, ['corvana-desktop', 'modules/', 'modules/notes.txt']);
  assert.match(listing.find((line) => line.endsWith(' corvana-desktop')), /^-rwxr-xr-x /);
  const unpacked = freshDir('unpacked');
  execFileSync('tar', ['-xzf', archive, '-C', unpacked]);
  assert.equal(readFileSync(path.join(unpacked, 'modules', 'notes.txt'), 'utf8'), 'beside the program\n');
});

test('the server base URL comes from the build folder when none is given', () => {
  const site = freshDir('site-from-build');
  const build = freshDir('build-configured');
  writeFileSync(path.join(build, 'CMakeCache.txt'), 'CORVANA_SERVER_BASE_URL:STRING=https://callcentre.example.com\n');
  const r = release(['--version', '1.2.0', '--secret-key', key.secret, '--desktop-dir', site, '--program-dir', program,
    '--build-dir', build]);
  assert.equal(r.status, 0, r.stderr);
  const manifest = JSON.parse(readFileSync(path.join(site, 'latest.json'), 'utf8'));
  assert.equal(manifest.platforms['linux-x86_64-tar'].url, `https://callcentre.example.com/desktop/releases/v1.2.0/${ARCHIVE}`);
});

test('refusals: each fails with its message and publishes nothing', () => {
  const site = freshDir('site-refused');
  const empty = freshDir('empty-program');
  const common = (version) => ['--version', version, '--desktop-dir', site, '--server-base-url', 'http://127.0.0.1:8080'];
  const cases = [
    ['not semantic', [...common('1.2'), '--secret-key', key.secret, '--program-dir', program], /"1\.2" is not a semantic version/],
    ['a leading v', [...common('v1.2.0'), '--secret-key', key.secret, '--program-dir', program], /is not a semantic version/],
    ['a leading zero', [...common('1.02.0'), '--secret-key', key.secret, '--program-dir', program], /is not a semantic version/],
    ['an empty pre-release', [...common('1.2.0-'), '--secret-key', key.secret, '--program-dir', program], /is not a semantic version/],
    ['no version', ['--desktop-dir', site, '--secret-key', key.secret, '--program-dir', program], /--version is missing/],
    ['no key given', [...common('1.2.0'), '--program-dir', program], /--secret-key is missing/],
    ['a missing key', [...common('1.2.0'), '--secret-key', path.join(work, 'none.key'), '--program-dir', program], /no secret key at/],
    ['a missing folder', ['--version', '1.2.0', '--secret-key', key.secret, '--desktop-dir', path.join(work, 'nowhere'),
      '--program-dir', program], /the folder .*nowhere does not exist/],
    ['a URL with a path', ['--version', '1.2.0', '--secret-key', key.secret, '--desktop-dir', site, '--program-dir', program,
      '--server-base-url', 'https://host/desktop'], /is not a scheme and a host/],
    ['no program in the folder', [...common('1.2.0'), '--secret-key', key.secret, '--program-dir', empty], /holds no executable corvana-desktop/],
    ['keys not a pair', [...common('1.2.0'), '--secret-key', key.secret, '--public-key', otherKey.pub, '--program-dir', program],
      /does not verify .*not a pair/],
    ['an unknown option', [...common('1.2.0'), '--secret-key', key.secret, '--program', program], /unknown argument --program/],
  ];
  for (const [name, args, message] of cases) {
    const r = release(args);
    assert.notEqual(r.status, 0, name);
    assert.match(r.stderr, message, name);
    assert.deepEqual(readdirSync(site), [], name);
  }
});

test('a version already published is never replaced', () => {
  const site = freshDir('site-twice');
  const args = ['--version', '1.2.0', '--secret-key', key.secret, '--desktop-dir', site, '--program-dir', program,
    '--server-base-url', 'http://127.0.0.1:8080'];
  assert.equal(release([...args, '--notes', 'first']).status, 0);
  const manifest = readFileSync(path.join(site, 'latest.json'), 'utf8');
  const archive = readFileSync(path.join(site, 'releases', 'v1.2.0', ARCHIVE));
  const again = release([...args, '--notes', 'second']);
  assert.notEqual(again.status, 0);
  assert.match(again.stderr, /already exists: a published version is never replaced/);
  assert.equal(readFileSync(path.join(site, 'latest.json'), 'utf8'), manifest);
  assert.deepEqual(readFileSync(path.join(site, 'releases', 'v1.2.0', ARCHIVE)), archive);
  assert.equal(existsSync(path.join(site, '.latest.json.part')), false);
});
