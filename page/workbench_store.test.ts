import { expect, test } from 'vitest';
import type { EffectPerformers } from './effect_runner';
import dailyEmpty from './fixtures/daily_empty.json';
import type { WorkbenchAction, WorkbenchEffect, WorkbenchSession, WorkbenchSnapshot } from './workbench_protocol';
import { WorkbenchStore, type PickedFile } from './workbench_store';

const INITIAL = dailyEmpty as WorkbenchSnapshot;

// A session with the core's interface: it records what it is sent and answers
// every action with the snapshot and effects that `answer` gives (by default
// the current snapshot, with the mode of a switchMode applied).
function fakeSession(answer?: (action: WorkbenchAction) => { snapshot?: WorkbenchSnapshot; effects?: WorkbenchEffect[] }) {
  const received: { action: WorkbenchAction; bytes?: Uint8Array }[] = [];
  let current = INITIAL;
  const session: WorkbenchSession = {
    snapshot: () => JSON.stringify(current),
    dispatch: (text, bytes) => {
      const action = JSON.parse(text) as WorkbenchAction;
      received.push(bytes ? { action, bytes } : { action });
      const reply = answer?.(action) ?? {};
      current = reply.snapshot ?? (action.type === 'switchMode' ? { ...current, mode: action.mode } : current);
      return JSON.stringify({ snapshot: current, effects: reply.effects ?? [] });
    },
  };
  return { session, received };
}

const noEffects: EffectPerformers = {
  wait: () => {},
  scrollIntoView: () => {},
  drawChart: () => '',
  copyReport: async () => 'done',
  saveFile: () => {},
};

// A paint that happens only when the test says so.
function manualPaint() {
  let paint = () => {};
  const afterPaint = () => new Promise<void>((resolve) => (paint = resolve));
  return { afterPaint, paint: () => paint() };
}

const file = (name: string, bytes: number[]): PickedFile => ({
  name,
  arrayBuffer: async () => new Uint8Array(bytes).buffer,
});

test('the store starts from the session snapshot and passes each new one to its listeners', () => {
  const { session, received } = fakeSession();
  const store = new WorkbenchStore(session, noEffects, async () => {});
  expect(store.snapshot).toEqual(INITIAL);
  const seen: string[] = [];
  store.subscribe((s) => seen.push(s.mode));
  store.dispatch({ type: 'switchMode', mode: 'delivery' });
  expect(received).toEqual([{ action: { type: 'switchMode', mode: 'delivery' } }]);
  expect(store.snapshot.mode).toBe('delivery');
  expect(seen).toEqual(['delivery']);
});

test('effects run after the new snapshot is out, and their outcomes go back to the session', () => {
  const bar = [['setSize', 10, 10]] as [string, ...number[]][];
  const { session, received } = fakeSession((action) =>
    action.type === 'generateWeeklyReport'
      ? { effects: [{ type: 'renderCharts', reportId: 3, bar, pie: null }] }
      : {},
  );
  const drawn: string[] = [];
  const store = new WorkbenchStore(
    session,
    { ...noEffects, drawChart: (surface) => (drawn.push(surface), 'data:image/png;base64,x') },
    async () => {},
  );
  store.dispatch({ type: 'generateWeeklyReport' });
  expect(drawn).toEqual(['bar']);
  expect(received.map((r) => r.action)).toEqual([
    { type: 'generateWeeklyReport' },
    { type: 'chartImagesRendered', reportId: 3, bar: 'data:image/png;base64,x', pie: '' },
  ]);
});

test('a load shows the card working, lets the browser paint, then hands over the bytes', async () => {
  const { session, received } = fakeSession();
  const { afterPaint, paint } = manualPaint();
  const store = new WorkbenchStore(session, noEffects, afterPaint);
  const loading = store.loadSlotFile('roster', file('班表.csv', [0xef, 0xbb, 0xbf, 0x41]));
  expect(received.map((r) => r.action)).toEqual([{ type: 'startSlotLoad', slot: 'roster' }]);
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(received).toHaveLength(1); // read, but not painted yet
  paint();
  await loading;
  expect(received[1]).toEqual({
    action: { type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: '班表.csv' },
    bytes: new Uint8Array([0xef, 0xbb, 0xbf, 0x41]),
  });
});

test('a load finishes under the mode in which it started', async () => {
  const { session, received } = fakeSession();
  const { afterPaint, paint } = manualPaint();
  const store = new WorkbenchStore(session, noEffects, afterPaint);
  const loading = store.loadSlotFile('stats', file('stats.csv', [0x41]));
  store.dispatch({ type: 'switchMode', mode: 'afterSales' });
  paint();
  await loading;
  expect(received.at(-1)?.action).toEqual({ type: 'finishSlotLoad', slot: 'stats', startedIn: 'daily', fileName: 'stats.csv' });
});

test('a file that cannot be read finishes as a failed read, without bytes', async () => {
  const { session, received } = fakeSession();
  const store = new WorkbenchStore(session, noEffects, async () => {});
  const unreadable: PickedFile = { name: 'gone.csv', arrayBuffer: () => Promise.reject(new Error('NotReadableError')) };
  await store.loadSlotFile('details', unreadable);
  expect(received.at(-1)).toEqual({
    action: { type: 'finishSlotLoad', slot: 'details', startedIn: 'daily', fileName: 'gone.csv', readFailed: true },
  });
});
