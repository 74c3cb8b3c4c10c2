// The update panel of the WebAssembly build, driven as the page drives it:
// actions as JSON text, {snapshot, effects} back. Checks what crosses the
// boundary: the new panel equals the page's fixture, a whole update from the
// silent check to the restart, and a malformed action refused as a TypeError.
//   CORVANA_WASM_DIR=build/wasm node --test wasm/update_panel_wasm.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { coreForTests } from './wasm_node_loader.mjs';

const sourceDir = process.env.CORVANA_SOURCE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = process.env.CORVANA_WASM_DIR || path.join(sourceDir, 'build', 'wasm');
const { core, skip } = await coreForTests(wasmDir, test);

function panel() {
  const session = new core.UpdatePanelSession();
  return {
    session,
    send: (action) => JSON.parse(session.dispatch(JSON.stringify(action))),
  };
}

test('a new panel is the page fixture', { skip }, () => {
  const { session } = panel();
  const fixture = JSON.parse(readFileSync(path.join(sourceDir, 'page/fixtures/update_panel_empty.json'), 'utf8'));
  assert.deepEqual(JSON.parse(session.snapshot()), fixture);
  session.delete();
});

test('inside the host: silent check, update found, download with progress, restart', { skip }, () => {
  const { session, send } = panel();
  assert.deepEqual(send({ type: 'panelShown', hosted: true }).effects,
    [{ type: 'askVersion' }, { type: 'startTimer', timerId: 1, delayMs: 1500 }]);
  assert.equal(send({ type: 'versionAnswered', version: '1.1.0' }).snapshot.versionLine, '当前版本 v1.1.0');
  assert.deepEqual(send({ type: 'silentCheckDue', timerId: 1 }).effects,
    [{ type: 'checkForUpdate', requestId: 1, timeoutMs: 15000, silent: true }]);
  const found = send({ type: 'checkAnswered', requestId: 1, version: '1.2.0' }).snapshot;
  assert.equal(found.className, 'desktop-update desktop-update-available');
  assert.equal(found.status, '发现新版本 1.2.0');
  assert.deepEqual(found.button, { label: '立即更新', disabled: false, command: 'install' });
  assert.deepEqual(send({ type: 'installPressed' }).effects, [{ type: 'downloadAndInstall', requestId: 2 }]);
  send({ type: 'downloadEventReceived', requestId: 2, kind: 'started', length: 1000 });
  const progress = send({ type: 'downloadEventReceived', requestId: 2, kind: 'progress', length: 400 }).snapshot;
  assert.equal(progress.versionLine, '当前版本 v1.1.0 · 40%');
  assert.equal(progress.progressPercent, 40);
  assert.equal(progress.button, null);
  // More than the announced size: the progress stops at 100.
  send({ type: 'downloadEventReceived', requestId: 2, kind: 'progress', length: 700 });
  const done = send({ type: 'downloadEventReceived', requestId: 2, kind: 'finished' }).snapshot;
  assert.equal(done.status, '更新已下载，正在重启安装…');
  assert.equal(done.progressPercent, 100);
  assert.deepEqual(send({ type: 'installReturned', requestId: 2 }).effects, [{ type: 'restart' }]);
  session.delete();
});

test('a malformed action raises a TypeError naming the fault', { skip }, () => {
  const { session } = panel();
  assert.throws(() => session.dispatch('{"type":"checkAnswered","requestId":"one"}'),
    (e) => e instanceof TypeError && /action\.requestId: not a whole number/.test(e.message));
  assert.throws(() => session.dispatch('not json'), TypeError);
  session.delete();
});
