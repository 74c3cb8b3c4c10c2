import { afterEach, expect, test, vi } from 'vitest';
import type { PageUpdate } from '../generated/workbench_messages';
import type { PickedFile } from '../module_file_read';
import type { WorkbenchReply, WorkbenchRequest } from './workbench_requests';
import { openWorkerPort, WORKER_START_LIMIT_MS, type RequestWorker } from './workbench_worker_port';

// A worker that keeps what it is asked for; the test replies for it.
class FakeWorker implements RequestWorker {
  readonly requests: WorkbenchRequest[] = [];
  onmessage: RequestWorker['onmessage'] = null;
  onerror: RequestWorker['onerror'] = null;
  terminated = false;
  postMessage(request: WorkbenchRequest) {
    this.requests.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  reply(reply: WorkbenchReply) {
    this.onmessage?.({ data: reply } as MessageEvent<WorkbenchReply>);
  }
  fail(message = '') {
    this.onerror?.({ message } as ErrorEvent);
  }
}

const update = (mode: string) => JSON.stringify({ snapshot: { mode }, effects: [], reportHtml: null });
const modeOf = (answer: PageUpdate | null) => answer?.snapshot.mode ?? null;
const picked: PickedFile = { name: 'a.csv', size: 0, stream: () => new ReadableStream() };

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test('the port opens with the session\'s first update and matches replies to their requests', async () => {
  const worker = new FakeWorker();
  const opening = openWorkerPort(() => worker);
  worker.reply({ ready: update('daily') });
  const port = (await opening)!;
  expect(modeOf(port.start)).toBe('daily');

  const answers: (string | null)[] = [];
  port.dispatch({ type: 'switchMode', mode: 'delivery' }, (a) => answers.push(`switch:${modeOf(a)}`));
  let loaded = false;
  void port.loadSlotFile('stats', picked, (a) => answers.push(`load:${modeOf(a)}`)).then(() => (loaded = true));
  expect(worker.requests).toEqual([
    { id: 1, dispatch: { type: 'switchMode', mode: 'delivery' } },
    { id: 2, load: { slot: 'stats', file: picked } },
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

test('a failed request, or a worker that fails, answers what waits with nothing', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const worker = new FakeWorker();
  const opening = openWorkerPort(() => worker);
  worker.reply({ ready: update('daily') });
  const port = (await opening)!;
  const answers: (string | null)[] = [];
  port.dispatch({ type: 'generateWeeklyReport' }, (a) => answers.push(modeOf(a)));
  port.dispatch({ type: 'copyReport' }, (a) => answers.push(modeOf(a)));
  const loading = port.loadSlotFile('details', picked, (a) => answers.push(modeOf(a)));
  worker.reply({ id: 1, failed: 'RuntimeError: unreachable' });
  worker.fail('out of memory');
  await loading;
  expect(answers).toEqual([null, null, null]);
  expect(console.error).toHaveBeenCalledTimes(3);
});

test.each([
  { name: 'there are no workers', start: null, after: 0 },
  { name: 'the worker is refused', start: () => { throw new Error('SecurityError'); }, after: 0 },
  { name: 'the worker fails before its session is open', start: 'fails', after: 0 },
  { name: 'the worker cannot load the module', start: 'unavailable', after: 0 },
  { name: 'the session does not open in time', start: 'silent', after: WORKER_START_LIMIT_MS },
] as const)('no port when $name', async ({ start, after }) => {
  vi.useFakeTimers();
  const worker = new FakeWorker();
  const opening = openWorkerPort(typeof start === 'string' ? () => worker : start);
  if (start === 'fails') worker.fail('SyntaxError');
  if (start === 'unavailable') worker.reply({ unavailable: 'TypeError: Failed to fetch' });
  vi.advanceTimersByTime(after);
  expect(await opening).toBeNull();
  if (typeof start === 'string') expect(worker.terminated).toBe(true);
});
