// The page's side of the worker that holds the workbench's session
// (workbench_worker.ts): requests go out as messages, updates come back in the
// order the session applied them. Where the worker cannot be started, fails
// before its session is open or takes too long to open it, there is no port
// and the page keeps the session on its own thread.
import type { PageUpdate } from '../generated/workbench_messages';
import type { WorkbenchPort } from './workbench_port';
import type { WorkbenchReply, WorkbenchRequest } from './workbench_requests';

// How long the page waits for the worker's session to open.
export const WORKER_START_LIMIT_MS = 10_000;

// The part of a Worker that the port uses.
export interface RequestWorker {
  postMessage(request: WorkbenchRequest): void;
  onmessage: ((event: MessageEvent<WorkbenchReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

// What waits for the replies to one request. `answer` gets null when the
// request failed: nothing more comes for it.
interface Waiting {
  answer: (update: PageUpdate | null) => void;
  done: () => void;
}

function portOf(worker: RequestWorker, start: PageUpdate): WorkbenchPort {
  const waiting = new Map<number, Waiting>();
  let lastId = 0;
  const fail = (id: number, reason: string) => {
    const request = waiting.get(id);
    waiting.delete(id);
    console.error(`the workbench's session failed: ${reason}`);
    request?.answer(null);
    request?.done();
  };
  worker.onmessage = ({ data }) => {
    if (!('id' in data)) return;
    if ('failed' in data) {
      fail(data.id, data.failed);
      return;
    }
    const request = waiting.get(data.id);
    if (!request) return;
    if (data.last) waiting.delete(data.id);
    request.answer(JSON.parse(data.update) as PageUpdate);
    if (data.last) request.done();
  };
  // A worker that fails outside a request answers nothing more.
  worker.onerror = (event) => {
    for (const id of [...waiting.keys()]) fail(id, event.message || 'the worker stopped');
  };
  const send = (request: WorkbenchRequest, answer: Waiting['answer']) =>
    new Promise<void>((done) => {
      waiting.set(request.id, { answer, done });
      worker.postMessage(request);
    });
  return {
    start,
    dispatch: (action, answer) => void send({ id: ++lastId, dispatch: action }, answer),
    loadSlotFile: (slot, file, answer) => send({ id: ++lastId, load: { slot, file } }, answer),
  };
}

// Starts the worker (`startWorker` is null where the page cannot have one)
// and resolves with the port once its session is open, or with null.
export function openWorkerPort(startWorker: (() => RequestWorker) | null): Promise<WorkbenchPort | null> {
  if (!startWorker) return Promise.resolve(null);
  let worker: RequestWorker;
  try {
    worker = startWorker();
  } catch {
    return Promise.resolve(null); // refused (for example by the page's policy)
  }
  return new Promise((resolve) => {
    const giveUp = () => {
      clearTimeout(timer);
      worker.terminate();
      resolve(null);
    };
    const timer = setTimeout(giveUp, WORKER_START_LIMIT_MS);
    worker.onerror = giveUp;
    worker.onmessage = ({ data }) => {
      if ('unavailable' in data) giveUp();
      if (!('ready' in data)) return;
      clearTimeout(timer);
      resolve(portOf(worker, JSON.parse(data.ready) as PageUpdate));
    };
  });
}
