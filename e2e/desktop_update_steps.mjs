// What the desktop update's end-to-end tests share: a work folder with an X
// server and a home of its own, minisign key pairs, installed copies of the
// test build (a temporary root with versions/1.1.0-a/corvana-desktop and
// current -> versions/1.1.0-a, and a temporary folder of its own for the
// program's downloads), versions published by tools/release, each started
// program's update panel read through WebKit's WebDriver attached to its own
// inspector, and a served folder that can hold a file's second half back.
//
// A published version's program (publishGated) is a small script that
// becomes the test build as that version: a copy of it beside the script, so
// that the program runs from its version's folder as an installed one does.
// When CORVANA_TEST_GATE is set (the old program passes its environment on to
// the new one), it first notes "<pid> <its real path>" in
// "$CORVANA_TEST_GATE.started" and waits, 30 s at most, for the file
// $CORVANA_TEST_GATE to exist; then it runs with its inspector at
// CORVANA_TEST_NEXT_INSPECTOR when that is set.
//
// An installed copy may have its root or its temporary folder on a small disk
// (a tmpfs the rig mounts, which needs root) and an earlier version kept as
// `previous`; a release may also be any archive the test made, signed with a
// key as tools/release signs (publishArchive), as a hostile build would be.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, createReadStream, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync,
  rmSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { DESKTOP, freePort, killProcess, makeHome, sleep, startDriver, startXvfb, until } from './desktop_host.mjs';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RELEASE = path.join(SOURCE_DIR, 'tools', 'release');

// How long the tests wait, sized for a CI machine of two cores busy with a
// build beside them: a program's start to its panel on screen (WebKit's
// processes start with it), and one step of an update once the program runs.
// A wait ends as soon as what it waits for is there, and a wait on a program
// ends at once, with its log, when the program has ended.
export const START_MS = 90000;
export const STEP_MS = 45000;

// The folder of the test build, whose CMakeCache.txt holds the build settings.
const BUILD_SETTINGS = path.join(path.dirname(DESKTOP), 'CMakeCache.txt');

// The build setting `name`, as a number.
export function buildSetting(name) {
  const line = readFileSync(BUILD_SETTINGS, 'utf8').split('\n').find((text) => text.startsWith(`${name}:`));
  assert.ok(line, `${name} in ${BUILD_SETTINGS}`);
  return Number(line.replace(/^[^=]*=/, ''));
}

export const versionFolders = (root) => readdirSync(path.join(root, 'versions')).sort();

// The download folders the program left in `tmp`.
export const downloadFolders = (tmp) => readdirSync(tmp).filter((name) => name.startsWith('corvana-update-')).sort();

// A process's state letter ("S" sleeping, "T" stopped, …), or undefined when it is gone.
export function processState(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0];
  } catch {
    return undefined;
  }
}

export const alive = (pid) => !['Z', 'X', undefined].includes(processState(pid));

// What the panel shows: the bold status, the version line and its control.
export const panel = (s) => s.execute(`
  const aside = document.querySelector('aside.desktop-update');
  const button = aside.querySelector('button');
  return { status: aside.querySelector('strong').textContent, version: aside.querySelector('strong + span').textContent,
           button: button ? button.textContent + (button.disabled ? ' (disabled)' : '') : null };`);

export const showsStatus = (s, status, ms = STEP_MS) =>
  until(async () => (await panel(s)).status === status, ms, `the panel's "${status}"`);

export const press = async (s, label) => {
  const button = await s.find('aside.desktop-update button');
  assert.equal((await panel(s)).button, label);
  await s.click(button);
};

export class UpdateRig {
  // Makes the work folder, two key pairs ("release", the programs' key, and
  // "other"), the X server and the home.
  static async start() {
    const rig = new UpdateRig();
    rig.work = mkdtempSync(path.join(tmpdir(), 'corvana-update-test-'));
    rig.key = rig.keyPair('release');
    rig.otherKey = rig.keyPair('other');
    rig.x = await startXvfb();
    rig.home = makeHome();
    return rig;
  }

  constructor() {
    this.running = new Set();  // pids of the programs started, ended by stop()
    this.drivers = new Set();  // the WebDriver sessions, likewise
    this.gates = [];           // every gate handed out, whose programs may have started
    this.disks = [];           // the small disks mounted, unmounted by stop()
  }

  // Ends every program and session, the X server and the servers, and removes the work folder.
  async stop() {
    for (const driver of this.drivers) await driver.stop();
    for (const gate of this.gates) {
      const [pid] = gate.started() ?? [];
      if (pid) this.running.add(Number(pid));
    }
    for (const pid of this.running) this.kill(pid);
    for (const server of this.servers ?? []) await server.stop();
    this.x?.stop();
    await this.home?.remove();
    for (const disk of this.disks) spawnSync('umount', ['--lazy', disk]);
    rmSync(this.work, { recursive: true, force: true });
  }

  // A small disk of `size` ("12m") mounted on the new folder `folder`; the
  // reason when the system does not let the test mount one (not root).
  smallDisk(folder, size) {
    mkdirSync(folder, { recursive: true });
    const r = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', folder], { encoding: 'utf8' });
    if (r.status !== 0) return `cannot mount a tmpfs (${(r.stderr || r.error?.message || '').trim()}): run as root`;
    this.disks.push(folder);
    return undefined;
  }

  kill(pid) {
    killProcess(pid);
    this.running.delete(pid);
  }

  // A minisign key pair without a password.
  keyPair(name) {
    const pub = path.join(this.work, `${name}.pub`);
    const secret = path.join(this.work, `${name}.key`);
    execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', secret], { stdio: 'ignore' });
    return { pub, secret, base64: readFileSync(pub).toString('base64') };
  }

  // A temporary root laid out as an installed 1.1.0, and the temporary
  // folder its programs download into. Options: `previous`, an earlier
  // version versions/1.0.0-p that `previous` names, as an update leaves it;
  // `rootDisk` and `tmpDisk`, the size of a small disk for the root or the
  // temporary folder (smallDisk; throws with its reason when none can be had).
  installedRoot(name, { previous = false, rootDisk, tmpDisk } = {}) {
    const root = path.join(this.work, name);
    const tmp = path.join(this.work, `${name}-tmp`);
    for (const [folder, size] of [[root, rootDisk], [tmp, tmpDisk]]) {
      const refused = size && this.smallDisk(folder, size);
      if (refused) throw new Error(refused);
    }
    const install = (version) => {
      const folder = path.join(root, 'versions', version);
      mkdirSync(folder, { recursive: true });
      copyFileSync(DESKTOP, path.join(folder, 'corvana-desktop'));
      chmodSync(path.join(folder, 'corvana-desktop'), 0o755);
      return path.join('versions', version);
    };
    symlinkSync(install('1.1.0-a'), path.join(root, 'current'));
    if (previous) symlinkSync(install('1.0.0-p'), path.join(root, 'previous'));
    mkdirSync(tmp, { recursive: true });
    return { root, tmp };
  }

  // Publishes the archive file `archive` as `version`'s release into `site`,
  // signed by `signer` with the trusted comment tools/release gives it, and
  // keeps a manifest announcing it (see offer): a hostile build signed with
  // the real key.
  publishArchive(site, version, signer, archive) {
    const name = `corvana-desktop-${version}-linux-x86_64.tar.gz`;
    const folder = path.join(site.dir, 'releases', `v${version}`);
    mkdirSync(folder, { recursive: true });
    const file = path.join(folder, name);
    copyFileSync(archive, file);
    execFileSync('minisign', ['-S', '-s', signer.secret, '-m', file, '-t',
      `${name}: corvana-desktop ${version} for linux-x86_64-tar`], { stdio: 'ignore' });
    const manifest = {
      version,
      notes: `版本 ${version}`,
      pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
      platforms: {
        'linux-x86_64-tar': {
          url: `${site.base}/desktop/releases/v${version}/${name}`,
          signature: readFileSync(`${file}.minisig`).toString('base64'),
        },
      },
    };
    mkdirSync(path.join(this.work, 'manifests'), { recursive: true });
    writeFileSync(path.join(this.work, 'manifests', `${version}.json`), JSON.stringify(manifest));
  }

  // A gate for the new program of one restart (see the top of this file).
  gate(name) {
    const file = path.join(this.work, `${name}.gate`);
    const gate = {
      file,
      started: () => (existsSync(`${file}.started`) ? readFileSync(`${file}.started`, 'utf8').trim().split(' ') : undefined),
      open: () => writeFileSync(file, ''),
    };
    this.gates.push(gate);
    return gate;
  }

  // Publishes `version` with tools/release into `site` (a served folder:
  // {dir, base}), signed with `signer`, from a program folder holding
  // `program` as corvana-desktop (a script's text or a Buffer), and `extra`
  // files beside it ({relative name: text, or {copyOf: an executable file}}).
  // Keeps a copy of the manifest it wrote (see offer).
  publish(site, version, signer, program, extra = {}) {
    const folder = path.join(this.work, `program-${version}`);
    mkdirSync(folder);
    writeFileSync(path.join(folder, 'corvana-desktop'), program);
    chmodSync(path.join(folder, 'corvana-desktop'), 0o755);
    for (const [name, content] of Object.entries(extra)) {
      const file = path.join(folder, name);
      mkdirSync(path.dirname(file), { recursive: true });
      if (content.copyOf) {
        copyFileSync(content.copyOf, file);
        chmodSync(file, 0o755);
      } else {
        writeFileSync(file, content);
      }
    }
    const r = spawnSync(RELEASE, ['--version', version, '--secret-key', signer.secret, '--desktop-dir', site.dir,
      '--program-dir', folder, '--server-base-url', site.base, '--notes', `版本 ${version}`], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    mkdirSync(path.join(this.work, 'manifests'), { recursive: true });
    copyFileSync(path.join(site.dir, 'latest.json'), path.join(this.work, 'manifests', `${version}.json`));
    rmSync(folder, { recursive: true });
  }

  // Publishes `version` as the test build behind a gate (see the top of this file).
  publishGated(site, version, signer, extra = {}) {
    this.publish(site, version, signer, `#!/bin/sh
folder=$(dirname "$(readlink -f "$0")")
if [ -n "$CORVANA_TEST_GATE" ]; then
  printf '%s %s\\n' "$$" "$(readlink -f "$0")" > "$CORVANA_TEST_GATE.started"
  i=0
  while [ ! -e "$CORVANA_TEST_GATE" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
fi
export CORVANA_TEST_VERSION=${version}
if [ -n "$CORVANA_TEST_NEXT_INSPECTOR" ]; then export WEBKIT_INSPECTOR_SERVER="$CORVANA_TEST_NEXT_INSPECTOR"; fi
exec "$folder/corvana-desktop-test" "$@"
`, { 'corvana-desktop-test': { copyOf: DESKTOP }, ...extra });
  }

  // Makes `site` announce `version` again, as its publishing left the manifest.
  offer(site, version) {
    const part = path.join(site.dir, '.latest.json.part');
    copyFileSync(path.join(this.work, 'manifests', `${version}.json`), part);
    renameSync(part, path.join(site.dir, 'latest.json'));
  }

  // Serves a folder of its own under /desktop/ on a free loopback port, as
  // `corvana-report serve --desktop-dir` does; hold(urlPath) makes the next
  // request for that path get its first half only until the hold is let go.
  async startSite() {
    const dir = path.join(this.work, 'site');
    mkdirSync(dir);
    const holds = new Map();
    const server = http.createServer((request, response) => {
      const urlPath = new URL(request.url, 'http://site').pathname;
      const file = path.join(dir, decodeURIComponent(urlPath).replace(/^\/desktop\//, ''));
      if (!urlPath.startsWith('/desktop/') || !file.startsWith(dir + path.sep) || !existsSync(file) ||
          statSync(file).isDirectory()) {
        response.writeHead(404).end();
        return;
      }
      const size = statSync(file).size;
      response.writeHead(200, {
        'content-type': file.endsWith('.json') ? 'application/json' : 'application/octet-stream',
        'content-length': size,
      });
      const hold = holds.get(urlPath);
      if (!hold) {
        createReadStream(file).pipe(response);
        return;
      }
      holds.delete(urlPath);
      const bytes = readFileSync(file);
      response.write(bytes.subarray(0, size >> 1), () => hold.sent(size >> 1));
      hold.released.then(() => response.end(bytes.subarray(size >> 1)));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const sockets = new Set();
    server.on('connection', (socket) => {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
    });
    const site = {
      dir,
      base: `http://127.0.0.1:${server.address().port}`,
      hold: (urlPath) => {
        let sent;
        let release;
        const hold = {
          reached: new Promise((resolve) => (sent = resolve)),
          released: new Promise((resolve) => (release = resolve)),
        };
        hold.sent = sent;
        hold.release = release;
        holds.set(urlPath, hold);
        return hold;
      },
      stop: () => new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
    };
    this.servers = [...(this.servers ?? []), site];
    return site;
  }

  // Starts <root>/current/corvana-desktop (or <root>/<through>/…) as
  // installed 1.1.0 (or as the version that link names) against `baseUrl`,
  // downloading into `tmp`, and attaches a WebDriver session to it. `env`
  // adds to its environment (a gate: CORVANA_TEST_GATE,
  // CORVANA_TEST_NEXT_INSPECTOR).
  //
  // A start that the test's X server turned away ("no display to open the
  // window on", before the program did anything but clear old downloads) is
  // made once more, and said on standard error: seen twice in full runs on a
  // loaded machine, with the X server answering again at once, never on the
  // update's own path.
  async startInstalled(installed, baseUrl, env = {}, through = 'current') {
    try {
      return await this.startInstalledOnce(installed, baseUrl, env, through);
    } catch (error) {
      if (!/no display to open the window on/.test(String(error?.message))) throw error;
      const x = spawnSync('xdpyinfo', [], { env: { ...process.env, DISPLAY: this.x.display }, encoding: 'utf8' });
      process.stderr.write(`the X server turned a start away; started again (xdpyinfo: status ${x.status})\n`);
      return this.startInstalledOnce(installed, baseUrl, env, through);
    }
  }

  async startInstalledOnce({ root, tmp }, baseUrl, env, through) {
    const inspector = `127.0.0.1:${await freePort()}`;
    const child = spawn(path.join(root, through, 'corvana-desktop'), ['--automation'], {
      env: {
        ...this.home.env(this.x.display),
        TMPDIR: tmp,
        CORVANA_TEST_SERVER_BASE_URL: baseUrl,
        CORVANA_TEST_UPDATE_PUBLIC_KEY: this.key.base64,
        CORVANA_TEST_VERSION: '1.1.0',
        WEBKIT_INSPECTOR_SERVER: inspector,
        ...env,
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.running.add(child.pid);
    let log = '';
    child.stderr.on('data', (d) => (log += d));
    const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    const driver = await this.attach(inspector, { child, log: () => log });
    return { child, pid: child.pid, driver, s: driver.session, exited, log: () => log };
  }

  // A WebDriver session on the program whose inspector is at `inspector`,
  // once its panel is on screen. With `program` ({child, log}), the wait
  // fails at once, with the program's log, if the program ends first.
  async attach(inspector, program) {
    const [host, port] = inspector.split(':');
    const listening = () => new Promise((resolve) => {
      const socket = net.connect(Number(port), host, () => {
        socket.end();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    const ended = () => {
      const child = program?.child;
      if (child && (child.exitCode !== null || child.signalCode !== null)) {
        throw new Error(`the program ended (${child.exitCode ?? child.signalCode}) before its panel was on screen: ` +
          program.log());
      }
    };
    await until(async () => {
      ended();
      return listening();
    }, START_MS, `the program's inspector at ${inspector}`);
    const started = await startDriver(this.home.env(this.x.display), { target: inspector });
    const driver = {
      ...started,
      stop: () => {
        this.drivers.delete(driver);
        return started.stop();
      },
    };
    this.drivers.add(driver);
    await until(() => {
      ended();
      return driver.session.execute("return document.querySelector('aside.desktop-update') !== null");
    }, START_MS, 'the update panel');
    return driver;
  }

  // Ends a started program (kill, then its session).
  async end(p) {
    this.kill(p.pid);
    await p.driver.stop();
  }

  // The id of the window of process `pid` titled `title`, once it is on screen.
  windowOf(pid, title = '岚枢') {
    const out = spawnSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`],
      { env: { ...process.env, DISPLAY: this.x.display }, encoding: 'utf8' });
    return out.stdout.trim().split('\n').filter(Boolean).at(-1);
  }
}

export { sleep, until };
