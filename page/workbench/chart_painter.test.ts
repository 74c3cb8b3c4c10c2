import { expect, test, vi } from 'vitest';
import type { Drawing } from './canvas_replay';
import type { ChartRequest } from './chart_messages';
import { ChartPainter, WORKER_ANSWER_LIMIT_MS, type ChartSurface, type ChartWorker } from './chart_painter';

// A worker that keeps what it is asked for; the test answers or fails it.
class FakeWorker implements ChartWorker {
  readonly requests: ChartRequest[] = [];
  onmessage: ChartWorker['onmessage'] = null;
  onerror: ChartWorker['onerror'] = null;
  terminated = false;
  terminate() {
    this.terminated = true;
  }
  postMessage(request: ChartRequest) {
    this.requests.push(request);
  }
  answer(request: ChartRequest, image: string | null) {
    this.onmessage?.({ data: { id: request.id, image } } as MessageEvent);
  }
  fail() {
    this.onerror?.({} as ErrorEvent);
  }
}

const BAR: Drawing = [['setSize', 1800, 940]];
const PIE: Drawing = [['setSize', 1520, 880]];

// A painter with a fake worker; the page draws "page:<surface>:<width>".
function painterWithWorkers() {
  const workers: FakeWorker[] = [];
  const onPage: string[] = [];
  const painter = new ChartPainter(
    () => {
      const worker = new FakeWorker();
      workers.push(worker);
      return worker;
    },
    (surface: ChartSurface, drawing: Drawing) => {
      onPage.push(surface);
      return `page:${surface}:${drawing[0][1]}`;
    },
    'zh-CN',
  );
  return { painter, workers, onPage };
}

test('one worker draws both charts; answers are matched to their drawings, in any order', async () => {
  const { painter, workers, onPage } = painterWithWorkers();
  expect(workers).toHaveLength(1);
  const [bar, pie] = [painter.draw('bar', BAR), painter.draw('pie', PIE)];
  const [worker] = workers;
  expect(worker.requests).toEqual([{ id: 1, drawing: BAR, lang: 'zh-CN' }, { id: 2, drawing: PIE, lang: 'zh-CN' }]);
  worker.answer(worker.requests[1], 'data:image/png;base64,UElF');
  worker.answer({ id: 999, drawing: BAR, lang: 'zh-CN' }, 'data:image/png;base64,c3RhbGU='); // asked by nobody
  worker.answer(worker.requests[0], '');
  expect(await Promise.all([bar, pie])).toEqual(['', 'data:image/png;base64,UElF']);
  expect(onPage).toEqual([]);
});

test('a drawing that the worker could not draw is drawn on the page', async () => {
  const { painter, workers, onPage } = painterWithWorkers();
  const bar = painter.draw('bar', BAR);
  workers[0].answer(workers[0].requests[0], null);
  expect(await bar).toBe('page:bar:1800');
  expect(onPage).toEqual(['bar']);
});

test('when the worker fails, what it was asked for and everything after is drawn on the page, each on its surface', async () => {
  const { painter, workers, onPage } = painterWithWorkers();
  const waiting = [painter.draw('bar', BAR), painter.draw('pie', PIE)];
  workers[0].fail();
  expect(await Promise.all(waiting)).toEqual(['page:bar:1800', 'page:pie:1520']);
  expect(await painter.draw('bar', BAR)).toBe('page:bar:1800');
  expect(workers[0].requests).toHaveLength(2);
  expect(onPage).toEqual(['bar', 'pie', 'bar']);
});

test('a worker that does not answer in time is stopped, and the page draws its charts from then on', async () => {
  vi.useFakeTimers();
  try {
    const { painter, workers, onPage } = painterWithWorkers();
    const bar = painter.draw('bar', BAR);
    vi.advanceTimersByTime(WORKER_ANSWER_LIMIT_MS - 1);
    expect(onPage).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(await bar).toBe('page:bar:1800');
    expect(workers[0].terminated).toBe(true);
    // A late answer changes nothing, and the next drawing goes to the page.
    workers[0].answer(workers[0].requests[0], 'data:image/png;base64,TEFURQ==');
    expect(await painter.draw('bar', BAR)).toBe('page:bar:1800');
    expect(onPage).toEqual(['bar', 'bar']);
  } finally {
    vi.useRealTimers();
  }
});

test.each([
  { name: 'workers cannot draw here', start: null },
  {
    name: 'a worker is refused',
    start: () => {
      throw new Error('SecurityError');
    },
  },
])('the page draws every chart when $name', async ({ start }) => {
  const onPage: string[] = [];
  const painter = new ChartPainter(
    start,
    (surface, drawing) => (onPage.push(surface), `page:${surface}:${drawing[0][1]}`),
    'zh-CN',
  );
  expect(await Promise.all([painter.draw('bar', BAR), painter.draw('pie', PIE)])).toEqual([
    'page:bar:1800',
    'page:pie:1520',
  ]);
  expect(onPage).toEqual(['bar', 'pie']);
});

test('a drawing the page cannot draw either fails, with or without a worker', async () => {
  const cannotDraw = () => {
    throw new Error('the canvas is gone');
  };
  const withWorker = new FakeWorker();
  const painters = [new ChartPainter(null, cannotDraw, 'zh-CN'), new ChartPainter(() => withWorker, cannotDraw, 'zh-CN')];
  const drawn = painters.map((painter) => painter.draw('bar', BAR));
  withWorker.answer(withWorker.requests[0], null);
  for (const drawing of drawn) await expect(drawing).rejects.toThrow('the canvas is gone');
});
