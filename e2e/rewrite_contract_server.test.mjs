// The test stand-in of the rewrite service keeps to the service's contract
// and does what a test's plan scripts.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { REWRITE_PATH, startContractServer, tidyText } from './rewrite_contract_server.mjs';

const records = (count, from = 1) =>
  Array.from({ length: count }, (_, i) => ({
    id: `r${from + i}`,
    rowNumber: from + i + 1,
    q9: `第${from + i}条：客服表示会跟进，车辆异响？`,
    problemTag: '异响',
    serviceProcessIssue: '',
  }));

async function post(url, body, headers = {}) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, contentType: res.headers.get('content-type'), text, json };
}

async function withService(plan, body) {
  const service = await startContractServer({ plan });
  try {
    return await body(service);
  } finally {
    await service.close();
  }
}

test('default answer: every record tidied, in order, with the contract\'s members', async () => {
  await withService({}, async (service) => {
    assert.match(service.url, /^http:\/\/127\.0\.0\.1:\d+\/api\/q9-rewrite$/);
    assert.equal(service.url, service.origin + REWRITE_PATH);
    const sent = records(3);
    sent[2].q9 = '  用户反馈？ ';
    const res = await post(service.url, { records: sent });
    assert.equal(res.status, 200);
    assert.equal(res.contentType, 'application/json; charset=utf-8');
    assert.deepEqual(res.json, {
      results: [
        { id: 'r1', rowNumber: 2, q9: sent[0].q9, problemTag: '异响', action: 'rewrite',
          rewrittenText: '第1条：会跟进，车辆异响。', confidence: 0.93, reasonCode: 'ok' },
        { id: 'r2', rowNumber: 3, q9: sent[1].q9, problemTag: '异响', action: 'rewrite',
          rewrittenText: '第2条：会跟进，车辆异响。', confidence: 0.93, reasonCode: 'ok' },
        { id: 'r3', rowNumber: 4, q9: sent[2].q9, problemTag: '异响', action: 'blank',
          rewrittenText: '', confidence: 0.93, reasonCode: 'empty' },
      ],
    });
  });
});

test('tidyText', () => {
  const cases = [
    ['车很好', '车很好。'],
    ['车很好！', '车很好！'],
    ['  坐席告知  已处理?  ', '已处理。'],
    ['为什么没人回复？？', '为什么没人回复。'],
    ['', ''],
    ['辛苦老师无需反馈', ''],
    ['长'.repeat(200), '长'.repeat(179) + '。'],
    ['😀'.repeat(100), '😀'.repeat(89) + '。'],  // a pair is never cut in two
  ];
  for (const [q9, expected] of cases) assert.equal(tidyText(q9), expected, q9);
});

test('records and rows of the plan replace members of the default item', async () => {
  const plan = {
    records: {
      r1: { action: 'review', confidence: 0.5, violations: ['仍包含疑问句'], extra: { kept: true } },
      r3: { rewrittenText: '由编号指定', reasonCode: 'by-id' },
    },
    rows: { 3: { action: 'blank', rewrittenText: '' }, 4: { reasonCode: 'by-row' } },
  };
  await withService(plan, async (service) => {
    const { json } = await post(service.url, { records: records(3) });
    const [first, second, third] = json.results;
    assert.equal(first.action, 'review');
    assert.equal(first.confidence, 0.5);
    assert.deepEqual(first.violations, ['仍包含疑问句']);
    assert.deepEqual(first.extra, { kept: true });
    assert.equal(first.rewrittenText, '第1条：会跟进，车辆异响。');
    assert.equal(second.action, 'blank');
    assert.equal(second.rewrittenText, '');
    assert.equal('violations' in second, false);
    assert.equal(third.rewrittenText, '由编号指定');
    assert.equal(third.reasonCode, 'by-id');  // the id's entry wins over the row's
  });
});

test('a queue of steps, one per request, then the default again', async () => {
  const steps = [
    { status: 503 },
    { status: 401, error: '访问码已过期' },
    { status: 500, body: 'upstream exploded', contentType: 'text/plain' },
    { body: 'not json' },
    { json: { items: [] } },
    { take: 2 },
    { status: 502 },
    { status: 502 },
    { status: 502 },
  ];
  await withService({ responses: steps }, async (service) => {
    const seen = [];
    for (let i = 0; i < steps.length + 1; ++i) seen.push(await post(service.url, { records: records(3) }));
    assert.deepEqual(seen.map((r) => r.status), [503, 401, 500, 200, 200, 200, 502, 502, 502, 200]);
    assert.equal(seen[0].text, '');
    assert.deepEqual(seen[1].json, { error: '访问码已过期' });
    assert.equal(seen[2].text, 'upstream exploded');
    assert.equal(seen[2].contentType, 'text/plain');
    assert.equal(seen[3].text, 'not json');
    assert.deepEqual(seen[4].json, { items: [] });
    assert.deepEqual(seen[5].json.results.map((r) => r.id), ['r1', 'r2']);
    assert.equal(seen[9].json.results.length, 3);
    assert.equal(service.requests().length, 10);
  });
});

test('requests() lists what arrived: headers, body text and its JSON, in order', async () => {
  await withService({}, async (service) => {
    await post(service.url, { records: records(1) }, { 'x-q9-access-code': 'secret 1' });
    await post(service.url, { records: records(2, 5) });
    await post(service.url, '{broken');
    const [first, second, third] = service.requests();
    assert.equal(first.method, 'POST');
    assert.equal(first.headers['x-q9-access-code'], 'secret 1');
    assert.equal(first.headers['content-type'], 'application/json');
    assert.deepEqual(first.json, { records: records(1) });
    assert.equal('x-q9-access-code' in second.headers, false);
    assert.deepEqual(second.json.records.map((r) => r.id), ['r5', 'r6']);
    assert.equal(third.body, '{broken');
    assert.equal(third.json, undefined);
  });
});

test('a request that is not {records: [...]} is refused with 400 {error}', async () => {
  await withService({}, async (service) => {
    for (const body of ['{broken', '[]', '{"records": 3}', '']) {
      const res = await post(service.url, body);
      assert.equal(res.status, 400, body);
      assert.match(res.json.error, /请求格式错误/);
    }
  });
});

test('other paths are 404, other methods 405', async () => {
  await withService({}, async (service) => {
    assert.equal((await fetch(service.origin + '/api/other', { method: 'POST' })).status, 404);
    const get = await fetch(service.url);
    assert.equal(get.status, 405);
    assert.equal(get.headers.get('allow'), 'POST');
    assert.equal(service.requests().length, 0);
  });
});

test('an access code: a request without it or with another is 401 {error:"访问码错误"}', async () => {
  await withService({ accessCode: ' code 7 ', responses: [{ status: 503 }] }, async (service) => {
    const missing = await post(service.url, { records: records(1) });
    const wrong = await post(service.url, { records: records(1) }, { 'x-q9-access-code': 'code 8' });
    assert.equal(missing.status, 401);
    assert.deepEqual(missing.json, { error: '访问码错误' });
    assert.equal(wrong.status, 401);
    // The refusals took no step of the queue: the 503 is still next.
    service.setPlan({ accessCode: 'code 7', responses: [{ status: 503 }] });
    const right = await post(service.url, { records: records(1) }, { 'x-q9-access-code': 'code 7' });
    assert.equal(right.status, 503);
    assert.equal((await post(service.url, { records: records(1) }, { 'x-q9-access-code': 'code 7' })).status, 200);
  });
});

test('a slow answer: delayMs waits, hold waits for release()', async () => {
  await withService({ responses: [{ delayMs: 300 }, { hold: true, status: 504 }, { hold: true }] }, async (service) => {
    let start = Date.now();
    const slow = await post(service.url, { records: records(1) });
    assert.equal(slow.status, 200);
    assert.ok(Date.now() - start >= 290, `answered after ${Date.now() - start} ms`);

    const first = post(service.url, { records: records(1) });
    const second = post(service.url, { records: records(2) });
    await service.waitForRequests(3);
    let settled = false;
    first.then(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(settled, false);
    assert.equal(service.heldCount(), 2);
    start = Date.now();
    service.release();
    const [a, b] = await Promise.all([first, second]);
    assert.ok(Date.now() - start < 1000);
    assert.deepEqual([a.status, b.status].sort(), [200, 504]);
    assert.equal(service.heldCount(), 0);
  });
});

test('a dropped connection: drop reads the request and closes without an answer', async () => {
  await withService({ responses: [{ drop: true }] }, async (service) => {
    await assert.rejects(post(service.url, { records: records(1) }));
    assert.equal(service.requests().length, 1);
    assert.equal((await post(service.url, { records: records(1) })).status, 200);
  });
});

test('waitForRequests rejects when too few arrive in time', async () => {
  await withService({}, async (service) => {
    await assert.rejects(service.waitForRequests(1, 100), /0 of 1 requests arrived within 100 ms/);
  });
});

test('close() ends held answers and open connections', async () => {
  const service = await startContractServer({ plan: { responses: [{ hold: true }] } });
  const pending = post(service.url, { records: records(1) }).then(
    (r) => r.status,
    () => 'dropped',
  );
  await service.waitForRequests(1);
  await service.close();
  assert.ok([200, 'dropped'].includes(await pending));
  await assert.rejects(fetch(service.url, { method: 'POST', body: '{}' }));
});

test('command line: serves the default answer on the port given, with an access code', async () => {
  const script = fileURLToPath(new URL('./rewrite_contract_server.mjs', import.meta.url));
  const child = spawn(process.execPath, [script, '--port', '0', '--access-code', 'k1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    let output = '';
    child.stdout.setEncoding('utf8');
    while (!output.includes('\n')) {
      const [chunk] = await once(child.stdout, 'data');
      output += chunk;
    }
    const url = output.match(/(http:\/\/127\.0\.0\.1:\d+\/api\/q9-rewrite)/)[1];
    assert.equal(output.includes('k1'), false);  // the code is never printed
    assert.equal((await post(url, { records: records(2) })).status, 401);
    const res = await post(url, { records: records(2) }, { 'x-q9-access-code': 'k1' });
    assert.equal(res.status, 200);
    assert.equal(res.json.results.length, 2);
  } finally {
    child.kill('SIGTERM');
    const [code] = await once(child, 'exit');
    assert.equal(code, 0);
  }
});
