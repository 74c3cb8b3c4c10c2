// The requests a screen's page sends to the core's session of that screen, the
// replies, and the one server that answers them: the same in a worker
// (screen_worker.ts) and on the page's thread behind a stand-in for the worker
// (pageWorker in screen_port.ts), so the two roads cannot differ. Updates
// travel as the session's JSON text.
import { readFileIntoModule, type LendingSession, type ModuleFileRead, type PickedFile } from './module_file_read';

// A session of the core as the WebAssembly module exports it: JSON text in,
// JSON text out.
export interface ScreenSession {
  // The page's update after one action.
  dispatch(actionJson: string): string;
  // The whole screen, with no effects.
  snapshot(): string;
}

export type ScreenRequest<Action> =
  | { id: number; dispatch: Action }
  // A file load: `start` is answered first, then the screen's finishing
  // action once the file's bytes are in. Answered twice.
  | { id: number; load: { start: Action; file: PickedFile } };

export type ScreenReply =
  // The session is open: its first update.
  | { ready: string }
  // The session could not be opened (the module could not be loaded).
  | { unavailable: string }
  // An update for the request `id`; `last`: the request is done.
  | { id: number; update: string; last: boolean }
  // The request failed with the module's error; nothing more comes for it.
  | { id: number; failed: string };

// A screen's session, and for a screen that takes files how a file gets in.
export interface ScreenServer<Action> {
  readonly session: ScreenSession;
  readonly files?: FileLoads<Action>;
}

export interface FileLoads<Action> {
  // The session's buffers for a file's bytes.
  readonly lending: LendingSession;
  // The action that hands a read file to the session, from the load's start
  // action and the update that answered it (parsed).
  finishLoad(start: Action, started: unknown, fileName: string, read: ModuleFileRead): Action;
  // Resolves when the core may parse the bytes just read: on the page's
  // thread, once the browser has shown the screen that says it is reading.
  beforeParse?: () => Promise<void>;
}

const reason = (error: unknown) => (error instanceof Error ? `${error.name}: ${error.message}` : String(error));

// Answers one request: a dispatch at once, a load when it starts and when the
// file is in; later requests are answered while a load's bytes are read.
export async function serveRequest<Action>(
  server: ScreenServer<Action>,
  request: ScreenRequest<Action>,
  post: (reply: ScreenReply) => void,
): Promise<void> {
  const { session } = server;
  try {
    if ('dispatch' in request) {
      post({ id: request.id, update: session.dispatch(JSON.stringify(request.dispatch)), last: true });
      return;
    }
    const { files } = server;
    if (!files) throw new TypeError('this screen takes no files');
    const { start, file } = request.load;
    const started = session.dispatch(JSON.stringify(start));
    post({ id: request.id, update: started, last: false });
    const [read] = await Promise.all([readFileIntoModule(files.lending, file), files.beforeParse?.()]);
    const finish = files.finishLoad(start, JSON.parse(started), file.name, read);
    post({ id: request.id, update: session.dispatch(JSON.stringify(finish)), last: true });
  } catch (error) {
    post({ id: request.id, failed: reason(error) });
  }
}
