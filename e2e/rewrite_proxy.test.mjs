// `corvana-report serve --rewrite-service URL` in front of the rewrite
// service's stand-in, as the page reaches it: POST /api/q9-rewrite on the
// server that served the page.
//   node --test e2e/rewrite_proxy.test.mjs <corvana-report>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';

import { startContractServer } from './rewrite_contract_server.mjs';

const cli = process.argv[2];
if (!cli) throw new Error('usage: node --test e2e/rewrite_proxy.test.mjs <corvana-report>');

// Starts `serve` with `options`; resolves to { origin, stop } once it prints its address.
function startServe(options) {
  return new Promise((resolve, reject) => {
    const child = spawn(cli, ['serve', '--host', '127.0.0.1', '--port', '0', ...options], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => (err += chunk));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (found) {
        resolve({
          origin: found[1],
          output: () => out + err,
          stop: () => new Promise((done) => {
            child.once('exit', done);
            child.kill('SIGTERM');
          }),
        });
      }
    });
    child.once('exit', (code) => reject(new Error(`serve ended (${code}): ${out}${err}`)));
  });
}

async function rewrite(origin, body, accessCode) {
  const headers = { 'Content-Type': 'application/json' };
  if (accessCode !== undefined) headers['x-q9-access-code'] = accessCode;
  const res = await fetch(origin + '/api/q9-rewrite', { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: res.status, contentType: res.headers.get('content-type'), json: await res.json() };
}

const batch = {
  records: [
    { id: 'a1', rowNumber: 2, q9: '客服表示已处理，车很好', problemTag: '', serviceProcessIssue: '' },
    { id: 'a2', rowNumber: 3, q9: '为什么没人回电？', problemTag: '服务', serviceProcessIssue: '是' },
  ],
};

let service;
let serve;
before(async () => {
  service = await startContractServer({ plan: { accessCode: 'code 42' } });
  serve = await startServe(['--rewrite-service', service.url]);
});
after(async () => {
  await serve?.stop();
  await service?.close();
});

test('a batch goes through serve to the service and its results come back', async () => {
  service.setPlan({ accessCode: 'code 42', records: { a2: { action: 'review', violations: ['仍包含疑问句'] } } });
  const res = await rewrite(serve.origin, batch, 'code 42');
  assert.equal(res.status, 200);
  assert.equal(res.contentType, 'application/json; charset=utf-8');
  assert.deepEqual(res.json.results.map((r) => [r.id, r.action, r.rewrittenText]), [
    ['a1', 'rewrite', '已处理，车很好。'],
    ['a2', 'review', '为什么没人回电。'],
  ]);
  const arrived = service.requests().at(-1);
  assert.deepEqual(arrived.json, batch);
  assert.equal(arrived.headers['x-q9-access-code'], 'code 42');
  assert.equal(arrived.headers['content-type'], 'application/json');
  assert.equal('cookie' in arrived.headers, false);
});

test('the service\'s refusals and failures come back as the service gave them', async () => {
  service.setPlan({ accessCode: 'code 42', responses: [{ status: 503, error: '稍后再试' }, { status: 500 }] });
  const wrongCode = await rewrite(serve.origin, batch, 'code 41');
  assert.equal(wrongCode.status, 401);
  assert.deepEqual(wrongCode.json, { error: '访问码错误' });
  const withoutCode = await rewrite(serve.origin, batch);
  assert.equal(withoutCode.status, 401);
  assert.equal('x-q9-access-code' in service.requests().at(-1).headers, false);
  const busy = await rewrite(serve.origin, batch, 'code 42');
  assert.equal(busy.status, 503);
  assert.deepEqual(busy.json, { error: '稍后再试' });
  const failed = await fetch(serve.origin + '/api/q9-rewrite', {
    method: 'POST',
    headers: { 'x-q9-access-code': 'code 42' },
    body: '{}',
  });
  assert.equal(failed.status, 500);
  assert.equal(await failed.text(), '');
});

test('the page is served while a batch waits for the service', async () => {
  service.setPlan({ accessCode: 'code 42', responses: [{ hold: true }] });
  const waiting = rewrite(serve.origin, batch, 'code 42');
  await service.waitForRequests(service.requests().length + 1);
  const page = await fetch(serve.origin + '/');
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-type'), /^text\/html/);
  service.release();
  assert.equal((await waiting).status, 200);
});

// A service that reads a batch and drops the connection may have done the
// batch: serve must not send it again by itself (libcurl would, on a kept
// connection it reused). The page gets a 502 in Chinese; the cause goes to
// serve's standard error.
test('a batch whose connection the service drops is forwarded once', async () => {
  service.setPlan({ accessCode: 'code 42' });
  assert.equal((await rewrite(serve.origin, batch, 'code 42')).status, 200);  // leaves a kept connection behind
  service.setPlan({ accessCode: 'code 42', responses: [{ drop: true }] });
  const sent = service.requests().length;
  const dropped = await rewrite(serve.origin, batch, 'code 42');
  assert.equal(dropped.status, 502);
  assert.deepEqual(dropped.json, { error: '服务器暂时无法连接改写服务。' });
  await new Promise((resolve) => setTimeout(resolve, 300));  // a second sending would have come by now
  assert.equal(service.requests().length, sent + 1);
  assert.match(serve.output(), /rewrite service: cannot be reached: .+/);
});

test('nothing of the access code or the records is printed', async () => {
  await rewrite(serve.origin, batch, 'code 42');
  assert.equal(serve.output().includes('code 42'), false);
  assert.equal(serve.output().includes('车很好'), false);
});

test('without --rewrite-service the request is refused with 503', async () => {
  const alone = await startServe([]);
  try {
    const sent = service.requests().length;
    const res = await rewrite(alone.origin, batch, 'code 42');
    assert.equal(res.status, 503);
    assert.deepEqual(res.json, { error: '服务器未配置改写服务，无法处理开放意见。' });
    assert.equal(service.requests().length, sent);
  } finally {
    await alone.stop();
  }
});
