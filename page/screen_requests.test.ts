import { expect, test } from 'vitest';
import type { PickedFile } from './module_file_read';
import type { WorkbenchAction } from './generated/workbench_messages';
import { serveRequest, type ScreenReply } from './screen_requests';
import { workbenchServer, type WorkbenchSession } from './workbench/workbench_session';

// A session that answers every action with the mode it is in and the action
// it got; switchMode changes the mode, "fail" in a model name throws.
function echoSession() {
  let mode = 'delivery';
  const memory = new Uint8Array(16);
  const session: WorkbenchSession = {
    snapshot: () => '{}',
    dispatch: (text) => {
      const action = JSON.parse(text) as WorkbenchAction;
      if (action.type === 'setModelName' && action.name === 'fail') throw new Error('unreachable');
      if (action.type === 'switchMode') mode = action.mode;
      return JSON.stringify({ snapshot: { mode }, effects: [], got: action });
    },
    lendBuffer: () => 7,
    lentBytes: () => memory,
  };
  return { session, memory };
}

const file = (bytes: number[]): PickedFile => ({
  name: 'calls.csv',
  size: bytes.length,
  stream: () => new ReadableStream({ start: (c) => (c.enqueue(new Uint8Array(bytes)), c.close()) }),
});

const sent = (reply: ScreenReply) => ('update' in reply ? JSON.parse(reply.update).got : reply);

test('an action is answered once with the session\'s update', async () => {
  const { session } = echoSession();
  const replies: ScreenReply[] = [];
  await serveRequest(workbenchServer(session), { id: 4, dispatch: { type: 'setModelName', name: 'RQ6' } }, (r) => replies.push(r));
  expect(replies).toHaveLength(1);
  expect(replies[0]).toMatchObject({ id: 4, last: true });
  expect(sent(replies[0])).toEqual({ type: 'setModelName', name: 'RQ6' });
});

test('a load is answered when it starts and when the file is in, under the mode it started in', async () => {
  const { session, memory } = echoSession();
  const replies: ScreenReply[] = [];
  const loading = serveRequest(workbenchServer(session), { id: 5, load: { start: { type: 'startSlotLoad', slot: 'details' }, file: file([0x41, 0x42]) } }, (r) => replies.push(r));
  // Answered while the file is read: a switch of mode.
  await serveRequest(workbenchServer(session), { id: 6, dispatch: { type: 'switchMode', mode: 'afterSales' } }, (r) => replies.push(r));
  await loading;
  expect(replies.map((r) => ('id' in r ? [r.id, 'last' in r && r.last] : r))).toEqual([[5, false], [6, true], [5, true]]);
  expect(sent(replies[0])).toEqual({ type: 'startSlotLoad', slot: 'details' });
  expect(sent(replies[2])).toEqual({
    type: 'finishSlotLoad', slot: 'details', startedIn: 'delivery', fileName: 'calls.csv', buffer: 7, readFailed: false,
  });
  expect([...memory.subarray(0, 2)]).toEqual([0x41, 0x42]);
});

test('a request the session fails over is answered with the failure', async () => {
  const { session } = echoSession();
  const replies: ScreenReply[] = [];
  await serveRequest(workbenchServer(session), { id: 8, dispatch: { type: 'setModelName', name: 'fail' } }, (r) => replies.push(r));
  expect(replies).toEqual([{ id: 8, failed: 'Error: unreachable' }]);
});

test('a load on a screen that takes no files, or one that does not start as a load, fails', async () => {
  const { session } = echoSession();
  const replies: ScreenReply[] = [];
  const load = { start: { type: 'startSlotLoad', slot: 'details' } as WorkbenchAction, file: file([0x41]) };
  await serveRequest({ session }, { id: 1, load }, (r) => replies.push(r));
  await serveRequest(workbenchServer(session), { id: 2, load: { ...load, start: { type: 'copyReport' } } }, (r) => replies.push(r));
  expect(replies.map((r) => ('failed' in r ? [r.id, r.failed] : 'id' in r ? r.id : r))).toEqual([
    [1, 'TypeError: this screen takes no files'],
    2,
    [2, 'TypeError: a load cannot start with copyReport'],
  ]);
});
