import { describe, expect, test, vi } from 'vitest';
import type { WorkbenchPerformers } from './workbench_effect_runner';
import dailyEmpty from '../fixtures/daily_empty.json';
import type { PickedFile } from '../module_file_read';
import {
  WORKBENCH_FAILURE_TEXT,
  type WorkbenchPageUpdate,
  type WorkbenchAction,
  type WorkbenchSnapshot,
} from '../generated/workbench_messages';
import { pagePort } from '../screen_port';
import { workbenchServer, type WorkbenchPort, type WorkbenchSession } from './workbench_session';
import { WorkbenchStore } from './workbench_store';

const INITIAL = (dailyEmpty as WorkbenchPageUpdate).snapshot;

type Answer = Partial<WorkbenchPageUpdate>;

// A session with the core's interface. It records the actions it is sent and
// answers each with what `answer` gives (by default the current snapshot, with
// the mode of a switchMode applied). Its memory moves on every dispatch and
// lendBuffer, as the module's does when it grows: a view taken before is left
// empty. A finishSlotLoad takes the bytes of the buffer it names; the buffer
// is gone afterwards.
function fakeSession(answer?: (action: WorkbenchAction) => Answer, startMarkup = '') {
  const received: WorkbenchAction[] = [];
  const handedOver = new Map<number, number[]>();
  const lent = new Map<number, { at: number; length: number }>();
  const lentSizes: number[] = [];
  let memory = new ArrayBuffer(0);
  let current = INITIAL;

  const moveMemory = (extra: number) => {
    const moved = new ArrayBuffer(memory.byteLength + extra + 64);
    new Uint8Array(moved).set(new Uint8Array(memory));
    structuredClone(memory, { transfer: [memory] }); // the old views are empty now
    memory = moved;
  };

  const session: WorkbenchSession = {
    snapshot: () => JSON.stringify({ snapshot: current, effects: [], reportHtml: startMarkup }),
    dispatch: (text) => {
      moveMemory(0);
      const action = JSON.parse(text) as WorkbenchAction;
      received.push(action);
      if (action.type === 'finishSlotLoad' && action.buffer !== 0) {
        const buffer = lent.get(action.buffer);
        if (!buffer) throw new TypeError(`no buffer ${action.buffer}`);
        if (!action.readFailed) {
          handedOver.set(action.buffer, [...new Uint8Array(memory, buffer.at, buffer.length)]);
        }
        lent.delete(action.buffer);
      }
      const reply = answer?.(action) ?? {};
      current = reply.snapshot ?? (action.type === 'switchMode' ? { ...current, mode: action.mode } : current);
      return JSON.stringify({ snapshot: current, effects: reply.effects ?? [], reportHtml: reply.reportHtml ?? null });
    },
    lendBuffer: (byteLength) => {
      const at = memory.byteLength;
      moveMemory(byteLength);
      const handle = lentSizes.push(byteLength);
      lent.set(handle, { at, length: byteLength });
      return handle;
    },
    lentBytes: (handle) => {
      const buffer = lent.get(handle);
      if (!buffer) throw new TypeError(`no buffer ${handle}`);
      return new Uint8Array(memory, buffer.at, buffer.length);
    },
  };
  return { session, received, handedOver, lentSizes, stillLent: () => [...lent.keys()] };
}

// The session on the page's thread; `afterPaint` resolves once the browser has
// shown the latest snapshot.
const onPage = (session: WorkbenchSession, afterPaint: () => Promise<void>): WorkbenchPort =>
  pagePort(workbenchServer(session, afterPaint));

const noEffects: WorkbenchPerformers = {
  scrollIntoView: () => {},
  drawChart: async () => '',
  copyReport: async () => 'done',
  saveFile: () => {},
};

// A paint that happens only when the test says so.
function manualPaint() {
  let paint = () => {};
  const afterPaint = () => new Promise<void>((resolve) => (paint = resolve));
  return { afterPaint, paint: () => paint() };
}

// The two kinds of stream a browser may give: one of chunks it allocates
// itself, and a byte stream, which the page reads into memory of its own.
type StreamKind = 'chunks' | 'bytes';

// A picked file whose stream gives `chunks` one by one (an Error fails the
// read there); `size` is the size the file had when picked (by default the
// chunks' total); `beforeChunk(i)` runs before the i-th chunk is given.
function pickedFile(
  kind: StreamKind,
  name: string,
  chunks: (number[] | Error)[],
  { size, beforeChunk }: { size?: number; beforeChunk?: (i: number) => void } = {},
): PickedFile {
  const total = chunks.reduce((sum, c) => sum + (Array.isArray(c) ? c.length : 0), 0);
  return {
    name,
    size: size ?? total,
    stream: () => {
      let i = 0;
      const pull = (controller: ReadableStreamDefaultController<Uint8Array> | ReadableByteStreamController) => {
        beforeChunk?.(i);
        const chunk = chunks[i++];
        if (chunk === undefined) {
          controller.close();
          // A byte stream ends a read waiting on the page's memory this way.
          if ('byobRequest' in controller) controller.byobRequest?.respond(0);
        } else if (chunk instanceof Error) controller.error(chunk);
        else controller.enqueue(new Uint8Array(chunk));
      };
      return kind === 'bytes'
        ? (new ReadableStream({ type: 'bytes', pull }) as ReadableStream<Uint8Array>)
        : new ReadableStream<Uint8Array>({ pull });
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the store', () => {
  test('starts from the session snapshot and its markup, and passes each new state to its listeners', () => {
    const { session, received } = fakeSession(undefined, '<article>报告</article>');
    const store = new WorkbenchStore(onPage(session, async () => {}), noEffects);
    expect(store.state).toEqual({ snapshot: INITIAL, reportHtml: '<article>报告</article>' });
    const seen: string[] = [];
    store.subscribe((s) => seen.push(s.snapshot.mode));
    store.dispatch({ type: 'switchMode', mode: 'delivery' });
    expect(received).toEqual([{ type: 'switchMode', mode: 'delivery' }]);
    expect(store.state.snapshot.mode).toBe('delivery');
    expect(seen).toEqual(['delivery']);
  });

  // Each step: the markup the session sends with its answer (null: unchanged)
  // and the markup the store holds afterwards.
  const markupSteps: { name: string; steps: [string | null, string][] }[] = [
    { name: 'kept while answers carry none', steps: [['<p>一</p>', '<p>一</p>'], [null, '<p>一</p>'], [null, '<p>一</p>']] },
    { name: 'replaced by the next one sent', steps: [['<p>一</p>', '<p>一</p>'], [null, '<p>一</p>'], ['<p>二</p>', '<p>二</p>']] },
    { name: 'emptied when the session sends an empty one', steps: [['<p>一</p>', '<p>一</p>'], ['', ''], [null, '']] },
  ];
  test.each(markupSteps)('the report markup is $name', ({ steps }) => {
    let next: string | null = null;
    const { session } = fakeSession(() => ({ reportHtml: next }));
    const store = new WorkbenchStore(onPage(session, async () => {}), noEffects);
    const held: string[] = [];
    store.subscribe((s) => held.push(s.reportHtml));
    for (const [sent] of steps) {
      next = sent;
      store.dispatch({ type: 'setModelName', name: 'RQ6' });
    }
    expect(held).toEqual(steps.map(([, holds]) => holds));
  });

  test('effects run after the new state is out, and their outcomes go back to the session', async () => {
    const bar = [['setSize', 10, 10]] as [string, ...number[]][];
    const { session, received } = fakeSession((action) =>
      action.type === 'generateWeeklyReport'
        ? { effects: [{ type: 'renderCharts', reportId: 3, bar, pie: null }], reportHtml: '<p>周报</p>' }
        : {},
    );
    const markupWhenDrawn: string[] = [];
    const store: WorkbenchStore = new WorkbenchStore(onPage(session, async () => {}), {
      ...noEffects,
      drawChart: async (surface) => (markupWhenDrawn.push(`${surface}:${store.state.reportHtml}`), 'data:image/png;base64,x'),
    });
    store.dispatch({ type: 'generateWeeklyReport' });
    expect(markupWhenDrawn).toEqual(['bar:<p>周报</p>']);
    await settle();
    expect(received).toEqual([
      { type: 'generateWeeklyReport' },
      { type: 'chartImagesRendered', reportId: 3, bar: 'data:image/png;base64,x', pie: '' },
    ]);
  });

  // A session whose generate answers with a report, its scroll and its
  // charts, and whose report carries the images once they are in; charts
  // drawn only when the test says so.
  function reportWithSlowCharts() {
    const bar = [['setSize', 10, 10]] as [string, ...number[]][];
    const scroll = { type: 'scrollIntoView', delayMs: 80, elementId: 'report-preview' } as const;
    let reportId = 0;
    const fake = fakeSession((action) => {
      if (action.type === 'generateWeeklyReport') {
        return {
          effects: [scroll, { type: 'renderCharts', reportId: ++reportId, bar, pie: null }],
          reportHtml: `<p>周报${reportId}</p>`,
        };
      }
      if (action.type === 'chartImagesRendered') return { reportHtml: `<p>周报${action.reportId}<img src="${action.bar}"></p>` };
      return {};
    });
    const drawn: ((image: string) => void)[] = [];
    const seen: string[] = [];
    const store = new WorkbenchStore(onPage(fake.session, async () => {}), {
      ...noEffects,
      scrollIntoView: (ms, id) => void seen.push(`scroll ${id} after ${ms} ms`),
      drawChart: () => new Promise<string>((resolve) => drawn.push(resolve)),
    });
    store.subscribe((s) => seen.push(s.reportHtml));
    return { store, received: fake.received, drawn, seen };
  }

  test('a new report is shown and scrolled to at once; its pictures follow when they are drawn', async () => {
    const { store, drawn, seen } = reportWithSlowCharts();
    store.dispatch({ type: 'generateWeeklyReport' });
    expect(seen).toEqual(['<p>周报1</p>', 'scroll report-preview after 80 ms']);
    // Keystrokes meanwhile are handled at once.
    store.dispatch({ type: 'setModelName', name: 'RQ6' });
    expect(seen).toHaveLength(3);
    drawn[0]('data:image/png;base64,x');
    await settle();
    expect(seen.at(-1)).toBe('<p>周报1<img src="data:image/png;base64,x"></p>');
  });

  test('a copy or a save pressed before the pictures are in goes to the session at once: the model holds it', () => {
    const { store, received } = reportWithSlowCharts();
    store.dispatch({ type: 'generateWeeklyReport' });
    store.dispatch({ type: 'copyReport' });
    store.dispatch({ type: 'downloadReportHtml' });
    expect(received.map((a) => a.type)).toEqual(['generateWeeklyReport', 'copyReport', 'downloadReportHtml']);
  });
});

// Each failure ends in the fixed failure text, and the screen still answers:
// the user's next action is sent, and its answer shown.
describe('a failure on the page\'s thread', () => {
  const bar = [['setSize', 10, 10]] as [string, ...number[]][];
  const failures: { name: string; act: (store: WorkbenchStore) => Promise<unknown> | void; drawChart?: () => Promise<string> }[] = [
    { name: 'the session throws over an action', act: (store) => store.dispatch({ type: 'setModelName', name: 'throw' }) },
    { name: 'the session throws over a load\'s start', act: (store) => store.loadSlotFile('dailyLfp', pickedFile('chunks', 'x.csv', [[0x41]])) },
    { name: 'the session throws over a load\'s finish', act: (store) => store.loadSlotFile('stats', pickedFile('chunks', 'x.csv', [[0x41]])) },
    {
      name: 'a chart drawing fails',
      act: async (store) => (store.dispatch({ type: 'generateWeeklyReport' }), await settle()),
      drawChart: () => Promise.reject(new Error('the canvas is gone')),
    },
  ];
  test.each(failures)('$name', async ({ act, drawChart }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeSession((action) => {
      if (action.type === 'setModelName' && action.name === 'throw') throw new Error('unreachable');
      if (action.type === 'startSlotLoad' && action.slot === 'dailyLfp') throw new Error('unreachable');
      if (action.type === 'finishSlotLoad') throw new Error('unreachable');
      if (action.type === 'generateWeeklyReport') return { effects: [{ type: 'renderCharts', reportId: 1, bar, pie: null }] };
      return {};
    });
    const store = new WorkbenchStore(onPage(fake.session, async () => {}), { ...noEffects, ...(drawChart && { drawChart }) });
    const alerts: string[] = [];
    store.subscribe((s) => alerts.push(s.snapshot.alert));
    await act(store);
    expect(store.state.snapshot.alert).toBe(WORKBENCH_FAILURE_TEXT);
    expect(alerts.at(-1)).toBe(WORKBENCH_FAILURE_TEXT);
    store.dispatch({ type: 'switchMode', mode: 'delivery' });
    expect(store.state.snapshot.mode).toBe('delivery');
    expect(alerts.at(-1)).toBe('');
    vi.restoreAllMocks();
  });
});

describe('a session that answers later (in a worker)', () => {
  // A port whose answers the test gives, in the order the session applied the actions.
  function laterPort() {
    const waiting: { action: WorkbenchAction; answer: (update: WorkbenchPageUpdate | null) => void }[] = [];
    const port: WorkbenchPort = {
      start: { snapshot: INITIAL, effects: [], reportHtml: '' },
      dispatch: (action, answer) => void waiting.push({ action, answer }),
      load: async () => {},
      close: () => {},
    };
    const answerNext = (model: string, effects: WorkbenchPageUpdate['effects'] = []) => {
      const { answer } = waiting.shift()!;
      const settings = { ...INITIAL.settings, weekly: { model: { value: model } } };
      answer({ snapshot: { ...INITIAL, settings } as unknown as WorkbenchSnapshot, effects, reportHtml: null });
    };
    return { port, waiting, answerNext };
  }
  const modelShown = (s: { snapshot: WorkbenchSnapshot }) => s.snapshot.settings.weekly?.model?.value;

  test('only the answer to the last action sent is shown; every answer\'s effects are performed', () => {
    const { port, answerNext } = laterPort();
    const scrolled: string[] = [];
    const store = new WorkbenchStore(port, { ...noEffects, scrollIntoView: (_, id) => void scrolled.push(id) });
    const shown: (string | undefined)[] = [];
    store.subscribe((s) => shown.push(modelShown(s)));
    store.dispatch({ type: 'setModelName', name: 'R' });
    store.dispatch({ type: 'setModelName', name: 'RQ' });
    answerNext('R', [{ type: 'scrollIntoView', delayMs: 80, elementId: 'report-preview' }]);
    expect(shown).toEqual([]); // "R" would undo the "Q" typed since
    expect(scrolled).toEqual(['report-preview']);
    expect(modelShown(store.state)).toBe('R');
    answerNext('RQ');
    expect(shown).toEqual(['RQ']);
  });

  test('a failed answer lets the next ones through, and the failure text shows', () => {
    const { port, waiting } = laterPort();
    const store = new WorkbenchStore(port, noEffects);
    const shown: [number, string][] = [];
    store.subscribe((s) => shown.push([waiting.length, s.snapshot.alert]));
    store.dispatch({ type: 'generateWeeklyReport' });
    store.dispatch({ type: 'setModelName', name: 'RQ6' });
    waiting.shift()!.answer(null);
    waiting.shift()!.answer(null);
    expect(shown).toEqual([[0, WORKBENCH_FAILURE_TEXT]]);
  });
});

describe.each(['chunks', 'bytes'] as const)('a file load (a stream of %s)', (kind) => {
  test('shows the card working, fills a lent buffer while the browser paints, then hands the buffer over', async () => {
    const fake = fakeSession();
    const { afterPaint, paint } = manualPaint();
    const store = new WorkbenchStore(onPage(fake.session, afterPaint), noEffects);
    // Between the chunks the page goes on: another action moves the module's memory.
    const file = pickedFile(kind, '班表.csv', [[0xef, 0xbb, 0xbf], [0x41, 0x2c], [0x42]], {
      beforeChunk: (i) => i === 1 && store.dispatch({ type: 'setReportDate', date: '2025-11-03' }),
    });
    const loading = store.loadSlotFile('roster', file);
    expect(fake.received).toEqual([{ type: 'startSlotLoad', slot: 'roster' }]);
    expect(fake.lentSizes).toEqual([6]);
    await settle();
    expect(fake.received.map((a) => a.type)).toEqual(['startSlotLoad', 'setReportDate']); // read, not painted yet
    paint();
    await loading;
    expect(fake.received.at(-1)).toEqual({
      type: 'finishSlotLoad', slot: 'roster', startedIn: 'daily', fileName: '班表.csv', buffer: 1, readFailed: false,
    });
    expect(fake.handedOver.get(1)).toEqual([0xef, 0xbb, 0xbf, 0x41, 0x2c, 0x42]);
    expect(fake.stillLent()).toEqual([]);
  });

  test('an empty file is handed over as an empty buffer', async () => {
    const fake = fakeSession();
    const store = new WorkbenchStore(onPage(fake.session, async () => {}), noEffects);
    await store.loadSlotFile('stats', pickedFile(kind, 'empty.csv', []));
    expect(fake.received.at(-1)).toEqual({
      type: 'finishSlotLoad', slot: 'stats', startedIn: 'daily', fileName: 'empty.csv', buffer: 1, readFailed: false,
    });
    expect(fake.handedOver.get(1)).toEqual([]);
  });

  test('finishes under the mode in which it started', async () => {
    const fake = fakeSession();
    const { afterPaint, paint } = manualPaint();
    const store = new WorkbenchStore(onPage(fake.session, afterPaint), noEffects);
    const loading = store.loadSlotFile('stats', pickedFile(kind, 'stats.csv', [[0x41]]));
    store.dispatch({ type: 'switchMode', mode: 'afterSales' });
    paint();
    await loading;
    expect(fake.received.at(-1)).toEqual({
      type: 'finishSlotLoad', slot: 'stats', startedIn: 'daily', fileName: 'stats.csv', buffer: 1, readFailed: false,
    });
  });

  // Reads that fail: the load finishes as a failed read that names the lent
  // buffer (the module frees it), or buffer 0 when none was lent.
  const failedReads: { name: string; file: () => PickedFile; session?: Partial<WorkbenchSession>; buffer: number }[] = [
    { name: 'the read fails midway', file: () => pickedFile(kind, 'gone.csv', [[0x41, 0x42], new Error('NotReadableError')]), buffer: 1 },
    { name: 'the file grew since it was picked', file: () => pickedFile(kind, 'grew.csv', [[0x41, 0x42], [0x43, 0x44]], { size: 3 }), buffer: 1 },
    { name: 'the file shrank since it was picked', file: () => pickedFile(kind, 'shrank.csv', [[0x41]], { size: 3 }), buffer: 1 },
    {
      name: 'the stream cannot be opened',
      file: () => ({ name: 'locked.csv', size: 2, stream: () => { throw new Error('NotFoundError'); } }),
      buffer: 1,
    },
    {
      name: 'the module cannot lend the buffer',
      file: () => pickedFile(kind, 'huge.csv', [[0x41]]),
      session: { lendBuffer: () => { throw new RangeError('out of memory'); } },
      buffer: 0,
    },
  ];
  test.each(failedReads)('finishes as a failed read when $name', async ({ file, session, buffer }) => {
    const fake = fakeSession();
    const store = new WorkbenchStore(onPage({ ...fake.session, ...session }, async () => {}), noEffects);
    const picked = file();
    await store.loadSlotFile('details', picked);
    expect(fake.received.at(-1)).toEqual({
      type: 'finishSlotLoad', slot: 'details', startedIn: 'daily', fileName: picked.name, buffer, readFailed: true,
    });
    expect(fake.handedOver.size).toBe(0);
    expect(fake.stillLent()).toEqual([]);
  });
});

test('a byte stream reads the next chunk while the page copies one into the module', async () => {
  const fake = fakeSession();
  const steps: string[] = [];
  const lentBytes = fake.session.lentBytes.bind(fake.session);
  fake.session.lentBytes = (handle) => (steps.push('copy'), lentBytes(handle));
  const store = new WorkbenchStore(onPage(fake.session, async () => {}), noEffects);
  const file = pickedFile('bytes', 'calls.csv', [[0x41], [0x42], [0x43]], { beforeChunk: (i) => steps.push(`read ${i}`) });
  await store.loadSlotFile('details', file);
  expect(steps).toEqual(['read 0', 'read 1', 'copy', 'read 2', 'copy', 'read 3', 'copy']);
  expect(fake.handedOver.get(1)).toEqual([0x41, 0x42, 0x43]);
});
