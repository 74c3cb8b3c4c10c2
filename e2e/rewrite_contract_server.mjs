// A stand-in for the call centre's rewrite service (POST /api/q9-rewrite),
// for the tests and for trying the open-feedback tool by hand. It keeps to
// the service's contract: a request {records:[{id,rowNumber,q9,problemTag,
// serviceProcessIssue}]} is answered 200 {results:[{id,rowNumber,q9,
// problemTag,action,rewrittenText,confidence,reasonCode,violations?}]}, a
// failure with its status and, when it has one, {error}.
//
// Tests start it on a free loopback port and script it:
//
//   const service = await startContractServer({ plan });
//   ... service.url (the endpoint), service.origin, service.requests() ...
//   service.setPlan(otherPlan); service.release(); await service.close();
//
// A plan (every member optional):
//   accessCode   when set, a request whose x-q9-access-code header is not
//                exactly this is answered 401 {error:"访问码错误"} (before
//                the queue below is looked at; it takes no step from it)
//   records      per record id: members that replace the default item's
//                ({action, rewrittenText, confidence, reasonCode, violations},
//                and any other member, carried into the item as given)
//   rows         the same per rowNumber (records wins where both name a record)
//   responses    a queue of steps, one taken per request in arrival order;
//                when it is empty the default answer is given. A step:
//                  {status: 503}                 that status, empty body
//                  {status: 401, error: "..."}   that status with {error}
//                  {status, body: "text", contentType}  exactly that body
//                  {json: value}                 200 with that JSON value
//                  {take: n}                     200, only the first n items
//                  {delayMs: n}                  waits n ms before answering
//                  {hold: true}                  waits until release()
//                  {drop: true}                  closes the connection unanswered
//                delayMs and hold combine with the others; a step of
//                {delayMs} or {hold} alone gives the default answer late.
//
// Default answer: every record becomes action "rewrite" with the text of
// tidyText(q9), confidence 0.93, reasonCode "ok"; a Q9 that tidies to nothing
// becomes action "blank" with reasonCode "empty".
//
// By hand: node e2e/rewrite_contract_server.mjs --port 8787 [--access-code X]
import http from 'node:http';
import { pathToFileURL } from 'node:url';

export const REWRITE_PATH = '/api/q9-rewrite';
export const ACCESS_CODE_HEADER = 'x-q9-access-code';
export const WRONG_ACCESS_CODE = '访问码错误';
export const BAD_REQUEST = '请求格式错误：需要 {records: [...]}';
export const DEFAULT_CONFIDENCE = 0.93;
export const DEFAULT_REASON = 'ok';
export const EMPTY_REASON = 'empty';

// The phrases of a call's process that the service leaves out of a tidied answer.
const PROCESS_PHRASES = ['用户表示', '用户反馈', '客服表示', '客服告知', '客服安抚', '坐席表示', '坐席告知', '辛苦老师', '无需反馈'];
const MAX_LENGTH = 180;  // UTF-16 code units, as the page counts them

// The default wording: the answer without process phrases, question marks
// turned into full stops, runs of white space made one, at most 180 UTF-16
// code units, ending with "。" unless it ends with a full stop, "！" or "…".
export function tidyText(q9) {
  let text = String(q9);
  for (const phrase of PROCESS_PHRASES) text = text.split(phrase).join('');
  text = text.replace(/[?？]/g, '。').replace(/\s+/g, ' ').trim();
  text = text.replace(/^[，,。：:\s]+/, '').replace(/。{2,}/g, '。');
  if (text === '') return '';
  if (!/[。！!…]$/.test(text)) text += '。';
  if (text.length > MAX_LENGTH) text = text.slice(0, MAX_LENGTH - 1).replace(/[\uD800-\uDBFF]$/, '') + '。';
  return text;
}

// The item the service gives back for one record under the plan.
export function answerFor(record, plan = {}) {
  const tidied = tidyText(record.q9 ?? '');
  const item = {
    id: record.id,
    rowNumber: record.rowNumber,
    q9: record.q9,
    problemTag: record.problemTag,
    action: tidied === '' ? 'blank' : 'rewrite',
    rewrittenText: tidied,
    confidence: DEFAULT_CONFIDENCE,
    reasonCode: tidied === '' ? EMPTY_REASON : DEFAULT_REASON,
  };
  const byRow = plan.rows?.[record.rowNumber];
  const byId = plan.records?.[record.id];
  return { ...item, ...byRow, ...byId };
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function sendJson(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

function sendText(res, status, body, contentType) {
  const headers = { 'Content-Length': Buffer.byteLength(body) };
  if (contentType) headers['Content-Type'] = contentType;
  res.writeHead(status, headers);
  res.end(body);
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// Starts the service on host:port (port 0: a free port). Resolves to its
// handle once it listens.
export async function startContractServer({ plan = {}, host = '127.0.0.1', port = 0 } = {}) {
  let current = plan;
  let queue = [...(plan.responses ?? [])];
  const log = [];
  let held = [];  // resolvers of the requests waiting for release()
  const arrivalWaiters = [];
  const sockets = new Set();

  const notifyArrival = () => {
    for (const waiter of [...arrivalWaiters]) {
      if (log.length >= waiter.count) {
        arrivalWaiters.splice(arrivalWaiters.indexOf(waiter), 1);
        clearTimeout(waiter.timer);
        waiter.resolve();
      }
    }
  };

  const answer = async (req, res) => {
    const path = new URL(req.url, 'http://service').pathname;
    const body = await readBody(req);
    const json = parseJson(body);
    if (path !== REWRITE_PATH) return sendJson(res, 404, { error: '没有这个地址' });
    if (req.method !== 'POST') {
      res.setHeader('Allow', 'POST');
      return sendJson(res, 405, { error: '只接受 POST' });
    }
    log.push({ method: req.method, path: req.url, headers: { ...req.headers }, body, json });
    notifyArrival();
    if (current.accessCode !== undefined && req.headers[ACCESS_CODE_HEADER] !== current.accessCode) {
      return sendJson(res, 401, { error: WRONG_ACCESS_CODE });
    }
    const step = queue.length > 0 ? queue.shift() : {};
    if (step.delayMs) await new Promise((resolve) => setTimeout(resolve, step.delayMs));
    if (step.hold) await new Promise((resolve) => held.push(resolve));
    if (step.drop) return req.socket.destroy();
    if (res.destroyed) return undefined;
    if (step.body !== undefined) return sendText(res, step.status ?? 200, step.body, step.contentType);
    if (step.status !== undefined && (step.status < 200 || step.status > 299)) {
      if (step.error !== undefined) return sendJson(res, step.status, { error: step.error });
      return sendText(res, step.status, '');
    }
    if (step.json !== undefined) return sendJson(res, step.status ?? 200, step.json);
    if (!json || typeof json !== 'object' || !Array.isArray(json.records)) {
      return sendJson(res, 400, { error: BAD_REQUEST });
    }
    let results = json.records.map((record) => answerFor(record, current));
    if (step.take !== undefined) results = results.slice(0, step.take);
    return sendJson(res, step.status ?? 200, { results });
  };

  const server = http.createServer((req, res) => {
    answer(req, res).catch((error) => {
      if (!res.headersSent) sendJson(res, 500, { error: String(error) });
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  const hostPart = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  const origin = `http://${hostPart}:${address.port}`;

  return {
    url: origin + REWRITE_PATH,
    origin,
    port: address.port,
    // A new plan for the requests still to come; its queue replaces the old one's.
    setPlan(next = {}) {
      current = next;
      queue = [...(next.responses ?? [])];
    },
    // The requests that reached the endpoint, in arrival order:
    // {method, path, headers (lower-case names), body (text), json (or undefined)}.
    requests() {
      return log.map((r) => ({ ...r, headers: { ...r.headers } }));
    },
    // Resolves once `count` requests in all have arrived; rejects after timeoutMs.
    waitForRequests(count, timeoutMs = 10000) {
      if (log.length >= count) return Promise.resolve();
      return new Promise((resolve, reject) => {
        const waiter = { count, resolve };
        waiter.timer = setTimeout(() => {
          arrivalWaiters.splice(arrivalWaiters.indexOf(waiter), 1);
          reject(new Error(`${log.length} of ${count} requests arrived within ${timeoutMs} ms`));
        }, timeoutMs);
        arrivalWaiters.push(waiter);
      });
    },
    // How many answers wait for release().
    heldCount() {
      return held.length;
    },
    // Lets every held answer go.
    release() {
      const waiting = held;
      held = [];
      for (const resolve of waiting) resolve();
    },
    // Stops listening, lets held answers go and drops open connections.
    async close() {
      this.release();
      for (const waiter of arrivalWaiters.splice(0)) clearTimeout(waiter.timer);
      const closed = new Promise((resolve) => server.close(resolve));
      for (const socket of sockets) socket.destroy();
      await closed;
    },
  };
}

function optionValue(args, name) {
  const at = args.indexOf(name);
  if (at < 0) return undefined;
  if (at + 1 >= args.length) throw new Error(`${name} 需要一个值`);
  return args[at + 1];
}

async function main(args) {
  const port = Number(optionValue(args, '--port') ?? 8787);
  const host = optionValue(args, '--host') ?? '127.0.0.1';
  const accessCode = optionValue(args, '--access-code');
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error('--port 应为 0 到 65535 的整数');
  const service = await startContractServer({ plan: { accessCode }, host, port });
  console.log(`改写服务（测试用）已启动：${service.url}`);
  console.log(accessCode === undefined ? '不检查访问码。按 Ctrl+C 停止。' : '需要访问码。按 Ctrl+C 停止。');
  const stop = async () => {
    await service.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(error.message);
    process.exit(1);
  });
}
