import { afterEach, expect, test, vi } from 'vitest';
import type { PickedFile } from './module_file_read';
import {
  openScreenPort,
  openWorkerPort,
  pagePort,
  WORKER_START_LIMIT_MS,
  type RequestWorker,
  type Road,
  type ScreenPort,
} from './screen_port';
import type { ScreenReply, ScreenRequest, ScreenSession } from './screen_requests';

// The tests' screen: an action names a mode, the update shows it.
type Action = { type: string; mode?: string };
type Update = { snapshot: { mode: string }; effects: [] };
type Port = ScreenPort<Action, Update>;

// A worker that keeps what it is asked for; the test replies for it.
class FakeWorker implements RequestWorker<Action> {
  readonly requests: ScreenRequest<Action>[] = [];
  onmessage: RequestWorker<Action>['onmessage'] = null;
  onerror: RequestWorker<Action>['onerror'] = null;
  terminated = false;
  postMessage(request: ScreenRequest<Action>) {
    this.requests.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  reply(reply: ScreenReply) {
    this.onmessage?.({ data: reply } as MessageEvent<ScreenReply>);
  }
  fail(message = '') {
    this.onerror?.({ message } as ErrorEvent);
  }
}

const update = (mode: string) => JSON.stringify({ snapshot: { mode }, effects: [] });
const modeOf = (answer: Update | null) => answer?.snapshot.mode ?? null;
const picked: PickedFile = { name: 'a.csv', size: 0, stream: () => new ReadableStream() };
const START: Update = { snapshot: { mode: 'start' }, effects: [] };

// A session on the page's thread that answers with the mode of the action,
// and throws over an action of the type "throw".
function echoSession(name: string): ScreenSession {
  return {
    snapshot: () => update(name),
    dispatch: (text) => {
      const action = JSON.parse(text) as Action;
      if (action.type === 'throw') throw new Error('unreachable');
      return update(`${name}:${action.mode ?? action.type}`);
    },
  };
}

// An opened worker's port, and its worker.
async function openedWorker(died: () => void = () => {}) {
  const worker = new FakeWorker();
  const opening = openWorkerPort<Action, Update>(() => worker, died);
  worker.reply({ ready: update('daily') });
  return { worker, port: (await opening)! };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test('a worker\'s port opens with the session\'s first update and matches replies to their requests', async () => {
  const { worker, port } = await openedWorker();
  expect(modeOf(port.start)).toBe('daily');

  const answers: (string | null)[] = [];
  port.dispatch({ type: 'switchMode', mode: 'delivery' }, (a) => answers.push(`switch:${modeOf(a)}`));
  let loaded = false;
  void port.load({ type: 'startSlotLoad' }, picked, (a) => answers.push(`load:${modeOf(a)}`)).then(() => (loaded = true));
  expect(worker.requests).toEqual([
    { id: 1, dispatch: { type: 'switchMode', mode: 'delivery' } },
    { id: 2, load: { start: { type: 'startSlotLoad' }, file: picked } },
  ]);
  worker.reply({ id: 2, update: update('daily'), last: false });
  worker.reply({ id: 1, update: update('delivery'), last: true });
  worker.reply({ id: 1, update: update('stale'), last: true }); // for nobody now
  await Promise.resolve();
  expect(loaded).toBe(false);
  worker.reply({ id: 2, update: update('delivery'), last: true });
  await Promise.resolve();
  expect(loaded).toBe(true);
  expect(answers).toEqual(['load:daily', 'switch:delivery', 'load:delivery']);
});

test('a failed request, or a worker that dies, answers what waits with nothing, and what comes later at once', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  let deaths = 0;
  const { worker, port } = await openedWorker(() => ++deaths);
  const answers: (string | null)[] = [];
  port.dispatch({ type: 'generateWeeklyReport' }, (a) => answers.push(modeOf(a)));
  port.dispatch({ type: 'copyReport' }, (a) => answers.push(modeOf(a)));
  const loading = port.load({ type: 'startSlotLoad' }, picked, (a) => answers.push(modeOf(a)));
  worker.reply({ id: 1, failed: 'RuntimeError: unreachable' });
  worker.fail('out of memory');
  await loading;
  expect(answers).toEqual([null, null, null]);
  expect(console.error).toHaveBeenCalledTimes(3);
  expect([deaths, worker.terminated]).toEqual([1, true]);
  port.dispatch({ type: 'copyReport' }, (a) => answers.push(`later:${modeOf(a)}`));
  await port.load({ type: 'startSlotLoad' }, picked, (a) => answers.push(`later:${modeOf(a)}`));
  expect(answers.slice(3)).toEqual(['later:null', 'later:null']);
  expect(worker.requests).toHaveLength(3);
});

test.each([
  { name: 'there are no workers', start: null, after: 0 },
  { name: 'the worker is refused', start: () => { throw new Error('SecurityError'); }, after: 0 },
  { name: 'the worker fails before its session is open', start: 'fails', after: 0 },
  { name: 'the worker cannot load the module', start: 'unavailable', after: 0 },
  { name: 'the session does not open in time', start: 'silent', after: WORKER_START_LIMIT_MS },
] as const)('no worker\'s port when $name', async ({ start, after }) => {
  vi.useFakeTimers();
  const worker = new FakeWorker();
  const opening = openWorkerPort<Action, Update>(typeof start === 'string' ? () => worker : start, () => {});
  if (start === 'fails') worker.fail('SyntaxError');
  if (start === 'unavailable') worker.reply({ unavailable: 'TypeError: Failed to fetch' });
  vi.advanceTimersByTime(after);
  expect(await opening).toBeNull();
  if (typeof start === 'string') expect(worker.terminated).toBe(true);
});

test('on the page\'s thread a session that throws is answered with nothing, as in a worker, and the next action goes on', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const port = pagePort<Action, Update>({ session: echoSession('page') });
  const answers: (string | null)[] = [];
  port.dispatch({ type: 'throw' }, (a) => answers.push(modeOf(a)));
  port.dispatch({ type: 'switchMode', mode: 'delivery' }, (a) => answers.push(modeOf(a)));
  expect(answers).toEqual([null, 'page:delivery']);
});

// A road the test opens: `open(port)` or `open(null)`, or `refuse(error)`;
// `died` is the road's call for a session lost later.
function manualRoad() {
  const road = { open: (_port: Port | null) => {}, refuse: (_error: Error) => {}, died: () => {}, tried: 0 };
  const take: Road<Action, Update> = (died) => {
    road.died = died;
    ++road.tried;
    return new Promise((resolve, reject) => ((road.open = resolve), (road.refuse = reject)));
  };
  return { road, take };
}

// The page's road with an echo session named `name`.
const pageRoad = (name: string): Road<Action, Update> => async (died) => pagePort({ session: echoSession(name) }, () => {}, died);

test('a screen\'s port starts from the given screen, keeps the actions sent meanwhile in order, then sends everything at once', async () => {
  const { road, take } = manualRoad();
  const port = openScreenPort<Action, Update>(START, [take]);
  expect(port.start).toBe(START);
  const answered: (string | null)[] = [];
  port.dispatch({ type: 'switchMode', mode: 'delivery' }, (a) => answered.push(modeOf(a)));
  const loaded = port.load({ type: 'startSlotLoad' }, { ...picked, stream: () => new ReadableStream({ start: (c) => c.close() }) }, (a) => answered.push(modeOf(a)));
  port.dispatch({ type: 'setStartDate', mode: 'date' }, (a) => answered.push(modeOf(a)));
  await settle();
  expect(answered).toEqual([]);

  road.open(pagePort({ session: echoSession('page'), files: { lending: { lendBuffer: () => 1, lentBytes: () => new Uint8Array(0) }, finishLoad: () => ({ type: 'finish' }) } }));
  await loaded;
  expect(answered).toEqual(['page:delivery', 'page:startSlotLoad', 'page:date', 'page:finish']);
  port.dispatch({ type: 'copyReport' }, (a) => answered.push(modeOf(a)));
  expect(answered.at(-1)).toBe('page:copyReport'); // at once, now that it is open
});

// Every way a road can fail to give a session: the next road is taken; with
// none left every request is answered with nothing, at once.
test.each([
  { name: 'gives no session', fail: (road: ReturnType<typeof manualRoad>['road']) => road.open(null) },
  { name: 'throws', fail: (road: ReturnType<typeof manualRoad>['road']) => road.refuse(new Error('RangeError: out of memory')) },
])('a road that $name gives way to the next one, and the last to failure', async ({ fail }) => {
  const first = manualRoad();
  const last = manualRoad();
  const port = openScreenPort<Action, Update>(START, [first.take, pageRoad('page'), last.take]);
  const answers: (string | null)[] = [];
  port.dispatch({ type: 'switchMode', mode: 'weekly' }, (a) => answers.push(modeOf(a)));
  fail(first.road);
  await settle();
  expect(answers).toEqual(['page:weekly']);
  expect(last.road.tried).toBe(0);

  const alone = manualRoad();
  const failing = openScreenPort<Action, Update>(START, [alone.take]);
  failing.dispatch({ type: 'switchMode', mode: 'weekly' }, (a) => answers.push(`alone:${modeOf(a)}`));
  const loading = failing.load({ type: 'startSlotLoad' }, picked, (a) => answers.push(`alone:${modeOf(a)}`));
  fail(alone.road);
  await loading;
  expect(answers.slice(1)).toEqual(['alone:null', 'alone:null']);
});

test('a worker that dies after it opened gives way to the next road for the requests after', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const worker = new FakeWorker();
  const workerRoad: Road<Action, Update> = (died) => {
    const opening = openWorkerPort<Action, Update>(() => worker, died);
    worker.reply({ ready: update('worker') });
    return opening;
  };
  const port = openScreenPort<Action, Update>(START, [workerRoad, pageRoad('page')]);
  await settle();
  const answers: (string | null)[] = [];
  port.dispatch({ type: 'switchMode', mode: 'weekly' }, (a) => answers.push(modeOf(a)));
  worker.reply({ id: 1, update: update('worker:weekly'), last: true });
  port.dispatch({ type: 'generateWeeklyReport' }, (a) => answers.push(modeOf(a)));
  worker.fail();
  port.dispatch({ type: 'switchMode', mode: 'daily' }, (a) => answers.push(modeOf(a)));
  await settle();
  expect(answers).toEqual(['worker:weekly', null, 'page:daily']);
});

test('a closed port frees its session, answers nothing more and ends what waits', async () => {
  let freed = 0;
  const { road, take } = manualRoad();
  const port = openScreenPort<Action, Update>(START, [take]);
  const answers: (string | null)[] = [];
  const loading = port.load({ type: 'startSlotLoad' }, picked, (a) => answers.push(modeOf(a)));
  port.close();
  await loading;
  road.open(pagePort({ session: echoSession('page') }, () => ++freed));
  await settle();
  port.dispatch({ type: 'copyReport' }, (a) => answers.push(modeOf(a)));
  expect([answers, freed]).toEqual([[], 1]);
});
