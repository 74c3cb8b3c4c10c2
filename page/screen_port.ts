// How a screen's store reaches the core's session of that screen: through a
// port, whose requests go to a worker holding the session, or, where the page
// cannot have one, to a stand-in for the worker that serves the same requests
// on the page's thread (screen_requests.ts). Either way each action is
// answered with the page's update, in the order the session applied them, or
// with null when it failed; nothing is left unanswered.
import type { PickedFile } from './module_file_read';
import { serveRequest, type ScreenReply, type ScreenRequest, type ScreenServer } from './screen_requests';

// An answer is null when the session failed over the action (the port logs
// why); nothing more comes for that action.
export type Answer<Update> = (update: Update | null) => void;

export interface ScreenPort<Action, Update> {
  // The screen as the session starts it.
  readonly start: Update;
  dispatch(action: Action, answer: Answer<Update>): void;
  // Loads a picked file: `start` is answered first (the screen shows that it
  // is reading), then the screen's finishing action once the bytes are in.
  // Resolves after the last answer.
  load(start: Action, file: PickedFile, answer: Answer<Update>): Promise<void>;
  // The screen is left: the session is freed and nothing more is answered.
  close(): void;
}

// The part of a Worker that a port uses.
export interface RequestWorker<Action> {
  postMessage(request: ScreenRequest<Action>): void;
  onmessage: ((event: MessageEvent<ScreenReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

// How long the page waits for a worker's session to open.
export const WORKER_START_LIMIT_MS = 10_000;

// What waits for the replies to one request.
interface Waiting<Update> {
  answer: Answer<Update>;
  done: () => void;
}

// The port of an open session. A worker that fails outside a request (it
// died) answers what waits with null, and `died` is told, once.
function portOf<Action, Update>(worker: RequestWorker<Action>, start: Update, died: () => void): ScreenPort<Action, Update> {
  const waiting = new Map<number, Waiting<Update>>();
  let lastId = 0;
  let dead = false;
  const fail = (id: number, reason: string) => {
    const request = waiting.get(id);
    waiting.delete(id);
    console.error(`a screen's session failed: ${reason}`);
    request?.answer(null);
    request?.done();
  };
  const stop = () => {
    dead = true;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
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
    request.answer(JSON.parse(data.update) as Update);
    if (data.last) request.done();
  };
  worker.onerror = (event) => {
    stop();
    for (const id of [...waiting.keys()]) fail(id, event.message || 'the worker stopped');
    died();
  };
  const send = (request: ScreenRequest<Action>, answer: Answer<Update>) =>
    new Promise<void>((done) => {
      if (dead) {
        answer(null);
        done();
        return;
      }
      waiting.set(request.id, { answer, done });
      worker.postMessage(request);
    });
  return {
    start,
    dispatch: (action, answer) => void send({ id: ++lastId, dispatch: action }, answer),
    load: (start, file, answer) => send({ id: ++lastId, load: { start, file } }, answer),
    close: () => {
      stop();
      const left = [...waiting.values()];
      waiting.clear();
      for (const request of left) request.done();
    },
  };
}

// The stand-in for a worker on the page's thread: the requests are served at
// once, inside the user's event where there is one (the clipboard of some
// browsers accepts only a write that a user gesture started), and a session
// that throws is answered as the worker answers it.
function pageWorker<Action>(server: ScreenServer<Action>, free: () => void): RequestWorker<Action> {
  let stopped = false;
  const worker: RequestWorker<Action> = {
    onmessage: null,
    onerror: null,
    postMessage: (request) =>
      void serveRequest(server, request, (reply) => {
        if (!stopped) worker.onmessage?.({ data: reply } as MessageEvent<ScreenReply>);
      }),
    terminate: () => {
      if (stopped) return;
      stopped = true;
      free();
    },
  };
  return worker;
}

// The session on the page's thread, opened at once; throws when it cannot be
// opened. `free` frees the session when the port is closed.
export function pagePort<Action, Update>(
  server: ScreenServer<Action>,
  free: () => void = () => {},
  died: () => void = () => {},
): ScreenPort<Action, Update> {
  const start = JSON.parse(server.session.snapshot()) as Update;
  return portOf(pageWorker(server, free), start, died);
}

// Starts a worker (`startWorker` is null where the page cannot have one) and
// resolves with the port once its session is open, or with null when the
// worker is refused, fails or cannot load the module first, or does not open
// the session in time.
export function openWorkerPort<Action, Update>(
  startWorker: (() => RequestWorker<Action>) | null,
  died: () => void,
): Promise<ScreenPort<Action, Update> | null> {
  if (!startWorker) return Promise.resolve(null);
  let worker: RequestWorker<Action>;
  try {
    worker = startWorker();
  } catch {
    return Promise.resolve(null); // refused (for example by the page's policy)
  }
  return new Promise((resolve) => {
    const giveUp = () => {
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      resolve(null);
    };
    const timer = setTimeout(giveUp, WORKER_START_LIMIT_MS);
    worker.onerror = giveUp;
    worker.onmessage = ({ data }) => {
      if ('unavailable' in data) giveUp();
      if (!('ready' in data)) return;
      clearTimeout(timer);
      resolve(portOf(worker, JSON.parse(data.ready) as Update, died));
    };
  });
}

// One way to a session: resolves with its port, or null when it cannot be
// had. `died` is called when the session is lost after it opened.
export type Road<Action, Update> = (died: () => void) => Promise<ScreenPort<Action, Update> | null>;

// A port with no session: every request is answered with null.
function failedPort<Action, Update>(start: Update): ScreenPort<Action, Update> {
  return {
    start,
    dispatch: (_action, answer) => answer(null),
    load: async (_start, _file, answer) => answer(null),
    close: () => {},
  };
}

// The screen's port: the screen is drawn from `start`, the screen every
// session starts with, while the first road that opens is sought; the
// actions sent meanwhile wait, in order, and go to it once it is open. A
// session lost later (its worker died) is replaced by the next road's for
// the requests after; with no road left, every request fails at once.
export function openScreenPort<Action, Update>(start: Update, roads: readonly Road<Action, Update>[]): ScreenPort<Action, Update> {
  let opened: ScreenPort<Action, Update> | null = null;
  let closed = false;
  let next = 0;
  // What waits for a port; given null when the screen is closed first.
  const waiting: ((port: ScreenPort<Action, Update> | null) => void)[] = [];
  const openNext = (): void => {
    opened = null;
    const road = roads[next++];
    const opening = road ? road(openNext).catch(() => null) : Promise.resolve(failedPort<Action, Update>(start));
    void opening.then((port) => {
      if (!port) return openNext();
      if (closed) return port.close();
      opened = port;
      for (const send of waiting.splice(0)) send(port);
    });
  };
  openNext();
  const whenOpen = (send: (port: ScreenPort<Action, Update> | null) => void) =>
    closed ? send(null) : opened ? send(opened) : void waiting.push(send);
  return {
    start,
    dispatch: (action, answer) => whenOpen((port) => port?.dispatch(action, answer)),
    load: (loadStart, file, answer) =>
      new Promise<void>((done) => whenOpen((port) => (port ? void port.load(loadStart, file, answer).then(done) : done()))),
    close: () => {
      closed = true;
      opened?.close();
      for (const send of waiting.splice(0)) send(null);
    },
  };
}
