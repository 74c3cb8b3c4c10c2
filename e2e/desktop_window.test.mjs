// The desktop host's window on an X server of the test's own: its title, its
// size and place at start, its minimum size, and a screenshot of the
// workbench in it (build/e2e-artifacts/desktop_window.png).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  ARTIFACT_DIR, captureWindow, DESKTOP, findWindow, makeHome, savePng, START_MS, startXvfb, STEP_MS, until, windowGeometry,
  xdotool,
} from './desktop_host.mjs';

let x;
let home;
let host;
let hostLog = '';

before(async () => {
  x = await startXvfb();
  home = makeHome();
  host = spawn(DESKTOP, [], { env: home.env(x.display), stdio: ['ignore', 'pipe', 'pipe'] });
  host.stdout.on('data', (d) => (hostLog += d));
  host.stderr.on('data', (d) => (hostLog += d));
});

after(async () => {
  host?.kill();
  x?.stop();
  await home?.remove();
});

test('the window "岚枢" opens centred at 1440 × 900 and keeps at least 1100 × 720', async () => {
  const id = await until(() => {
    try {
      return findWindow(x.display, '岚枢');
    } catch {
      return undefined;
    }
  }, START_MS, 'the window').catch((error) => {
    // What the host said by then, and whether it still runs.
    const running = host.exitCode === null && host.signalCode === null;
    const state = running ? 'still running' : `ended (${host.exitCode ?? host.signalCode})`;
    throw new Error(`${error.message}; the host ${state}, its output: ${hostLog}`);
  });
  const geometry = await until(() => {
    const g = windowGeometry(x.display, id);
    return g.width === 1440 ? g : undefined;
  }, STEP_MS, 'the window at its size');
  assert.deepEqual(geometry, { x: (1920 - 1440) / 2, y: (1080 - 900) / 2, width: 1440, height: 900, title: '岚枢' });

  // The workbench is drawn in it: the page's accent colour somewhere in it,
  // looked for twice a second (a capture is heavy enough to slow the painting
  // it waits for), and the last capture saved for a person to look at.
  let shot;
  const orangePixels = () => {
    shot = captureWindow(x.display, id);
    assert.equal(shot.width, 1440);
    let accent = 0;
    for (let i = 1; i + 2 < shot.rows.length; i += 3) {
      if (shot.rows[i] > 200 && shot.rows[i + 1] > 90 && shot.rows[i + 1] < 150 && shot.rows[i + 2] < 90) accent++;
    }
    return accent > 100;
  };
  try {
    await until(orangePixels, START_MS, "the workbench's orange in the window", 500);
  } finally {
    if (shot) savePng(path.join(ARTIFACT_DIR, 'desktop_window.png'), shot);
  }

  // Made smaller than its minimum (the X server has no window manager to
  // refuse it), the window takes its minimum again once it learns of the
  // resize: it ends at 1100 × 720, not where it was.
  xdotool(x.display, 'windowsize', id, '800', '600');
  await until(() => {
    const g = windowGeometry(x.display, id);
    return g.width === 1100 && g.height === 720;
  }, STEP_MS, 'the window shrunk to 800 × 600 back at its minimum 1100 × 720');
  xdotool(x.display, 'windowsize', id, '1600', '1000');
  await until(() => windowGeometry(x.display, id).width === 1600, STEP_MS, 'the window grown to 1600 wide');
});
