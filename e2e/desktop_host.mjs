// What the desktop host's tests share: an X server of their own (Xvfb on a
// display it picks), corvana-desktop started on it with a fresh home (its
// download folder inside) and a stand-in xdg-open that records what it is
// asked to open, the window found and measured with xdotool and xwininfo, a
// screenshot of it as PNG under build/e2e-artifacts/, and a small WebDriver
// client for WebKit's driver (WebKitWebDriver), which starts the host itself
// or attaches to one already running (a free loopback port for its inspector).
import { execFileSync, spawn } from 'node:child_process';
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const ARTIFACT_DIR = path.join(SOURCE_DIR, 'build', 'e2e-artifacts');
export const DAILY_DIR = path.join(SOURCE_DIR, 'testdata', 'daily');
// corvana-desktop: the test file's first argument (ctest passes it), else the native build's.
export const DESKTOP = path.resolve(process.argv[2] || path.join(SOURCE_DIR, 'build', 'native', 'corvana-desktop'));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long the tests wait for progress before they give up, sized for a CI
// machine of two cores busy with a build beside them (a load of 7 and more):
// a program's start, to its window or its page (WebKit's processes start
// with it), and one step of the page once it runs. A wait ends as soon as
// what it waits for is there; these are the bounds of a stall.
export const START_MS = 60000;
export const STEP_MS = 30000;

// Retries `probe` every `every` ms until it gives a value other than
// undefined/false/null, for up to `ms`; a timeout names what was waited for.
export async function until(probe, ms = STEP_MS, what = 'the condition', every = 50) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out after ${ms / 1000} s waiting for ${what}`);
    await sleep(every);
  }
}

// ---- the X server and the host's surroundings -----------------------------------

// An X server of 1920 × 1080 on a display number it chooses, once it says
// which: it writes the number when it accepts connections.
export async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let text = '';
  let timer;
  const display = await new Promise((resolve, reject) => {
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it gave its display`)));
    timer = setTimeout(() => {
      server.kill('SIGKILL');
      reject(new Error(`Xvfb gave no display number within ${START_MS / 1000} s`));
    }, START_MS);
  }).finally(() => clearTimeout(timer));
  return { display, stop: () => server.kill() };
}

// A home of the test's own: the download folder "下载" named in its XDG user
// folders, and xdg-open on PATH replaced by a script that appends its argument to
// opened.txt.
export function makeHome() {
  const home = mkdtempSync(path.join(tmpdir(), 'corvana-desktop-'));
  const config = path.join(home, '.config');
  mkdirSync(config);
  writeFileSync(path.join(config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/下载"\n');
  const bin = path.join(home, 'bin');
  mkdirSync(bin);
  const opened = path.join(home, 'opened.txt');
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  return {
    home,
    downloads: path.join(home, '下载'),
    opened: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    env: (display) => ({
      ...process.env,
      DISPLAY: display,
      HOME: home,
      XDG_CONFIG_HOME: config,
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      PATH: `${bin}:${process.env.PATH}`,
      WAYLAND_DISPLAY: '',
    }),
    // Ends every process that still lives in this home, then removes it. The
    // host's web, network and GPU processes can outlast the host by seconds on a
    // busy machine and go on writing their caches under .cache meanwhile.
    remove: async () => {
      await endProcessesIn(home);
      rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}

// Ends process `pid` at once, if it is still there.
export function killProcess(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

// The processes started with `home` as their HOME: the host, WebKit's driver
// and whatever either of them started.
function processesIn(home) {
  const marker = Buffer.from(`\0HOME=${home}\0`);
  return readdirSync('/proc').filter((entry) => {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) return false;
    try {
      return Buffer.concat([Buffer.from('\0'), readFileSync(`/proc/${entry}/environ`)]).includes(marker);
    } catch {
      return false; // gone meanwhile, or not ours
    }
  }).map(Number);
}

async function endProcessesIn(home) {
  const end = Date.now() + STEP_MS;
  for (;;) {
    const pids = processesIn(home);
    if (pids.length === 0) return;
    if (Date.now() > end) throw new Error(`processes still running in ${home} after ${STEP_MS / 1000} s: ${pids.join(', ')}`);
    pids.forEach(killProcess);
    await sleep(100);
  }
}

// ---- the window from outside ---------------------------------------------------------

export function findWindow(display, title) {
  const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  });
  return out.trim().split('\n').filter(Boolean).at(-1);
}

// The window's place and inner size on the screen.
export function windowGeometry(display, id) {
  const out = execFileSync('xwininfo', ['-id', id], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  const field = (name) => Number(out.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    title: out.match(/xwininfo: Window id: \S+ "(.*)"/)?.[1],
  };
}

export function xdotool(display, ...args) {
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
}

// Asks window `id` to close, as a window manager's close button does: a
// WM_DELETE_WINDOW message under WM_PROTOCOLS, sent over the X protocol
// itself (this xdotool has no such command, and the X server runs no window
// manager). Resolves once the server has handled it.
export async function closeWindow(display, id) {
  const socket = net.connect(`/tmp/.X11-unix/X${display.replace(/^:/, '').split('.')[0]}`);
  let received = Buffer.alloc(0);
  let wanted = null;
  socket.on('data', (chunk) => {
    received = Buffer.concat([received, chunk]);
    wanted?.();
  });
  const read = (length) => new Promise((resolve, reject) => {
    wanted = () => {
      if (received.length < length) return;
      wanted = null;
      const out = received.subarray(0, length);
      received = received.subarray(length);
      resolve(out);
    };
    socket.once('error', reject);
    wanted();
  });
  const padded = (text) => Buffer.concat([Buffer.from(text, 'latin1'), Buffer.alloc((4 - (text.length % 4)) % 4)]);
  // A reply (type 1) of 32 bytes, or an error (type 0).
  const reply = async (what) => {
    const head = await read(32);
    if (head[0] === 0) throw new Error(`the X server refused ${what} (error ${head[1]})`);
    return head;
  };
  const internAtom = async (name) => {
    const request = Buffer.alloc(8);
    request.writeUInt8(16, 0);  // InternAtom
    request.writeUInt16LE(2 + padded(name).length / 4, 2);
    request.writeUInt16LE(name.length, 4);
    socket.write(Buffer.concat([request, padded(name)]));
    return (await reply(`the atom ${name}`)).readUInt32LE(8);
  };

  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  try {
    // Little-endian, protocol 11.0, no authorisation (the test's own Xvfb).
    const setup = Buffer.alloc(12);
    setup.write('l', 0, 'latin1');
    setup.writeUInt16LE(11, 2);
    socket.write(setup);
    const accepted = await read(8);
    if (accepted[0] !== 1) throw new Error(`the X server refused the connection (${accepted[0]})`);
    await read(accepted.readUInt16LE(6) * 4);

    const protocols = await internAtom('WM_PROTOCOLS');
    const deleteWindow = await internAtom('WM_DELETE_WINDOW');
    const send = Buffer.alloc(44);
    send.writeUInt8(25, 0);  // SendEvent, no propagation, no event mask
    send.writeUInt16LE(11, 2);
    send.writeUInt32LE(Number(id), 4);
    send.writeUInt8(33, 12);  // ClientMessage, 32-bit data
    send.writeUInt8(32, 13);
    send.writeUInt32LE(Number(id), 16);
    send.writeUInt32LE(protocols, 20);
    send.writeUInt32LE(deleteWindow, 24);  // then CurrentTime (0) and nothing
    socket.write(send);
    // GetInputFocus: its reply comes after the event was sent (or an error about it).
    const focus = Buffer.alloc(4);
    focus.writeUInt8(43, 0);
    focus.writeUInt16LE(1, 2);
    socket.write(focus);
    await reply('the close message');
  } finally {
    socket.destroy();
  }
}

// The window's pixels, as rows of RGB ready for a PNG (xwd's dump of a 24-bit
// TrueColor window). A capture takes a good part of a core for a moment, so a
// test polling with it should not poll often.
export function captureWindow(display, id) {
  const xwd = execFileSync('xwd', ['-id', id, '-silent'], { env: { ...process.env, DISPLAY: display }, maxBuffer: 64 << 20 });
  const header = (i) => xwd.readUInt32BE(i * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colors] = [
    header(0), header(4), header(5), header(7), header(11), header(12), header(19),
  ];
  if (bitsPerPixel !== 32) throw new Error(`xwd gave ${bitsPerPixel} bits per pixel`);
  const pixels = headerSize + colors * 12;
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const v = byteOrder === 0 ? xwd.readUInt32LE(pixels + y * bytesPerLine + x * 4) : xwd.readUInt32BE(pixels + y * bytesPerLine + x * 4);
      const at = y * (width * 3 + 1) + 1 + x * 3;
      rows[at] = (v >> 16) & 0xff;
      rows[at + 1] = (v >> 8) & 0xff;
      rows[at + 2] = v & 0xff;
    }
  }
  return { width, height, rows };
}

// A capture as a PNG file.
export function savePng(file, { width, height, rows }) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, png(width, height, rows));
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
function png(width, height, rows) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- WebDriver --------------------------------------------------------------------------

export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// WebKit's driver on a free port, started with `env`; one session of the host
// (started by the driver with --automation) through `session()`. With
// `target` ("127.0.0.1:port"), the driver starts nothing and drives a host
// already running with --automation and WEBKIT_INSPECTOR_SERVER at that address.
export async function startDriver(env, { target } = {}) {
  const port = await freePort();
  const driverArgs = [`--port=${port}`, ...(target ? [`--target=${target}`] : [])];
  const driver = spawn('WebKitWebDriver', driverArgs, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  driver.stderr.on('data', (d) => (log += d));
  const base = `http://127.0.0.1:${port}`;
  // Every command is answered within START_MS (a new session starts the host);
  // a driver that stalls is named with the command it left unanswered.
  const call = async (method, url, body) => {
    const res = await fetch(base + url, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(START_MS),
    }).catch((error) => {
      if (error.name !== 'TimeoutError') throw error;
      throw new Error(`${method} ${url}: WebKit's WebDriver gave no answer within ${START_MS / 1000} s`);
    });
    const json = await res.json();
    if (json.value?.error) throw new Error(`${method} ${url}: ${json.value.error}: ${json.value.message}`);
    return json.value;
  };
  await until(() => call('GET', '/status').then((s) => s.ready, () => false), START_MS, "WebKit's WebDriver ready on its port");
  const created = await call('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: DESKTOP, args: ['--automation'] } },
    },
  });
  const s = `/session/${created.sessionId}`;
  const element = (found) => Object.values(found)[0];
  const session = {
    capabilities: created.capabilities,
    execute: (script, ...args) => call('POST', `${s}/execute/sync`, { script, args }),
    executeAsync: (script, ...args) => call('POST', `${s}/execute/async`, { script, args }),
    find: async (css) => element(await call('POST', `${s}/element`, { using: 'css selector', value: css })),
    findAll: async (css) => (await call('POST', `${s}/elements`, { using: 'css selector', value: css })).map(element),
    click: (id) => call('POST', `${s}/element/${id}/click`, {}),
    sendKeys: (id, text) => call('POST', `${s}/element/${id}/value`, { text }),
    url: () => call('GET', `${s}/url`),
    navigate: (url) => call('POST', `${s}/url`, { url }),
    title: () => call('GET', `${s}/title`),
    // Waits until `element` (as a script returned it) stands still: its box
    // the same for five frames in a row. The page scrolls smoothly to what it
    // brings into view, and a click aimed while the page moves can miss.
    standsStill: (element, what) => until(() => call('POST', `${s}/execute/async`, {
      script: `const [element, done] = arguments;
        const box = () => JSON.stringify(element.getBoundingClientRect());
        const first = box();
        let frames = 0;
        const next = () => {
          if (box() !== first) done(false);
          else if (++frames === 5) done(true);
          else requestAnimationFrame(next);
        };
        requestAnimationFrame(next);`,
      args: [element],
    }), STEP_MS, `${what} standing still`),
    screenshot: async (file) => {
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, Buffer.from(await call('GET', `${s}/screenshot`), 'base64'));
    },
  };
  return {
    session,
    log: () => log,
    stop: async () => {
      await call('DELETE', s).catch(() => {});
      driver.kill();
    },
  };
}
