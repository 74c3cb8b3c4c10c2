// What the browser tests and the page benchmark share: `corvana-report serve`
// started on a free loopback port, and Debian's Chromium driven headless by
// playwright-core with an empty profile.
//   const server = await startServer(cli);      // { url, stop }; startServer(cli, [...more options of serve])
//   const browser = await launchBrowser();      // playwright Browser; newContext() per test
import { spawn } from 'node:child_process';

import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// The flags a headless Chromium needs on a machine with a closed network.
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// Starts `corvana-report serve --port 0` (with `options` after it) and waits
// for the address it prints.
export function startServer(cli, options = []) {
  return new Promise((resolve, reject) => {
    const args = ['serve', '--host', '127.0.0.1', '--port', '0', ...options];
    const child = spawn(cli, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`corvana-report serve printed no address in 20 s: ${out}${err}`));
    }, 20000);
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (!match) return;
      clearTimeout(timer);
      const exited = new Promise((done) => child.once('exit', done));
      resolve({
        url: match[0],
        stop: async () => {
          if (child.exitCode === null) child.kill('SIGTERM');
          await exited;
        },
      });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`corvana-report serve ended (${code}): ${out}${err}`));
    });
  });
}

// A headless Chromium; playwright starts it with a new, empty profile of its
// own. Contexts (permissions, viewport) are the caller's: browser.newContext().
export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}
