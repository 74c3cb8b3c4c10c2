import { describe, expect, test } from 'vitest';
import type { SendRewriteRequest } from '../generated/opinion_messages';
import { RewriteRequests, type RequestFacilities, type RewriteOutcome } from './rewrite_requests';

const REQUEST: SendRewriteRequest = {
  type: 'sendRewriteRequest',
  requestId: 7,
  delayMs: 2000,
  timeoutMs: 120000,
  path: '/api/q9-rewrite',
  headers: [
    { name: 'Content-Type', value: 'application/json' },
    { name: 'x-q9-access-code', value: ' code 7 ' },
  ],
  body: '{"records":[{"id":"row-2"}]}',
};

// A clock that moves only when the test says, and a fetch the test answers.
function facilities() {
  let now = 0;
  const timers = new Map<number, { at: number; run: () => void }>();
  let nextTimer = 0;
  const calls: { url: string; init: RequestInit; answer: (r: Response) => void; fail: (e: unknown) => void }[] = [];
  const given: RequestFacilities = {
    fetch: (url, init = {}) =>
      new Promise<Response>((answer, fail) => {
        init.signal?.addEventListener('abort', () => fail(new DOMException('The operation was aborted.', 'AbortError')));
        calls.push({ url: String(url), init, answer, fail });
      }),
    setTimeout: (run, ms) => (timers.set(++nextTimer, { at: now + ms, run }), nextTimer),
    clearTimeout: (timer) => void timers.delete(timer as number),
    urlOf: (path) => `http://service.test${path}`,
  };
  const advance = async (ms: number) => {
    now += ms;
    for (const [id, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
      if (timer.at <= now && timers.delete(id)) timer.run();
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { given, calls, advance, pendingTimers: () => timers.size };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('a rewrite request', () => {
  test('waits its delay, then POSTs the body with its headers to the service, and reports the status and body', async () => {
    const f = facilities();
    const outcomes: RewriteOutcome[] = [];
    new RewriteRequests(f.given).send(REQUEST, (o) => outcomes.push(o));
    await f.advance(1999);
    expect(f.calls).toHaveLength(0);
    await f.advance(1);
    expect(f.calls).toHaveLength(1);
    const { url, init } = f.calls[0];
    expect(url).toBe('http://service.test/api/q9-rewrite');
    expect(init.method).toBe('POST');
    expect(init.body).toBe(REQUEST.body);
    expect(init.headers).toEqual([
      ['Content-Type', 'application/json'],
      ['x-q9-access-code', ' code 7 '],
    ]);
    f.calls[0].answer(new Response('{"error":"访问码错误"}', { status: 401 }));
    await settle();
    expect(outcomes).toEqual([{ type: 'rewriteAnswered', requestId: 7, status: 401, body: '{"error":"访问码错误"}' }]);
    expect(f.pendingTimers()).toBe(0);
  });

  test('a transport fault is reported with its own description', async () => {
    const f = facilities();
    const outcomes: RewriteOutcome[] = [];
    new RewriteRequests(f.given).send({ ...REQUEST, delayMs: 0 }, (o) => outcomes.push(o));
    await f.advance(0);
    f.calls[0].fail(new TypeError('Failed to fetch'));
    await settle();
    expect(outcomes).toEqual([{ type: 'rewriteUnanswered', requestId: 7, description: 'Failed to fetch', timedOut: false }]);
  });

  test('no answer within the time limit: the request is given up and reported as timed out', async () => {
    const f = facilities();
    const outcomes: RewriteOutcome[] = [];
    new RewriteRequests(f.given).send({ ...REQUEST, delayMs: 0 }, (o) => outcomes.push(o));
    await f.advance(0);
    await f.advance(119999);
    expect(outcomes).toEqual([]);
    await f.advance(1);
    expect(f.calls[0].init.signal?.aborted).toBe(true);
    expect(outcomes).toEqual([{ type: 'rewriteUnanswered', requestId: 7, description: '', timedOut: true }]);
  });

  test('the time limit covers the answer body too', async () => {
    const f = facilities();
    const outcomes: RewriteOutcome[] = [];
    new RewriteRequests(f.given).send({ ...REQUEST, delayMs: 0, timeoutMs: 1000 }, (o) => outcomes.push(o));
    await f.advance(0);
    const signal = f.calls[0].init.signal!;
    // Headers arrive; the body never ends, until the request is given up.
    const body = new ReadableStream({
      start: (controller) => signal.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError'))),
    });
    f.calls[0].answer(new Response(body, { status: 200 }));
    await settle();
    await f.advance(1000);
    await settle();
    expect(outcomes).toEqual([{ type: 'rewriteUnanswered', requestId: 7, description: '', timedOut: true }]);
  });

  test('closing gives up requests waiting and under way, and reports nothing afterwards', async () => {
    const f = facilities();
    const outcomes: RewriteOutcome[] = [];
    const requests = new RewriteRequests(f.given);
    requests.send({ ...REQUEST, requestId: 1, delayMs: 0 }, (o) => outcomes.push(o));
    await f.advance(0);
    requests.send({ ...REQUEST, requestId: 2 }, (o) => outcomes.push(o));
    requests.close();
    expect(f.calls[0].init.signal?.aborted).toBe(true);
    await f.advance(5000);
    requests.send({ ...REQUEST, requestId: 3, delayMs: 0 }, (o) => outcomes.push(o));
    await f.advance(0);
    expect(f.calls).toHaveLength(1);
    expect(outcomes).toEqual([]);
    expect(f.pendingTimers()).toBe(0);
  });
});
