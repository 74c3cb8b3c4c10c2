// The page's requests to the worker that holds the workbench's session
// (workbench_worker.ts), the worker's replies, and how the worker answers a
// request. Updates travel as the session's JSON text.
import { readFileIntoModule, type PickedFile } from '../module_file_read';
import { finishSlotLoad } from './workbench_port';
import type { PageUpdate, SourceKind, WorkbenchAction } from '../generated/workbench_messages';
import type { WorkbenchSession } from './workbench_session';

export type WorkbenchRequest =
  | { id: number; dispatch: WorkbenchAction }
  // Answered twice: once the load has started, and once the file is in.
  | { id: number; load: { slot: SourceKind; file: PickedFile } };

export type WorkbenchReply =
  // The session is open: its first update.
  | { ready: string }
  // The session could not be opened (the module could not be loaded).
  | { unavailable: string }
  // An update for the request `id`; `last`: the request is done.
  | { id: number; update: string; last: boolean }
  // The request failed with the module's error; nothing more comes for it.
  | { id: number; failed: string };

// Answers one request. A load's bytes are read while later requests are
// answered, as they are on the page.
export async function serveRequest(
  session: WorkbenchSession,
  request: WorkbenchRequest,
  post: (reply: WorkbenchReply) => void,
): Promise<void> {
  try {
    if ('dispatch' in request) {
      post({ id: request.id, update: session.dispatch(JSON.stringify(request.dispatch)), last: true });
      return;
    }
    const { slot, file } = request.load;
    const started = session.dispatch(JSON.stringify({ type: 'startSlotLoad', slot }));
    post({ id: request.id, update: started, last: false });
    const startedIn = (JSON.parse(started) as PageUpdate).snapshot.mode;
    const read = await readFileIntoModule(session, file);
    post({ id: request.id, update: session.dispatch(JSON.stringify(finishSlotLoad(slot, startedIn, file.name, read))), last: true });
  } catch (error) {
    post({ id: request.id, failed: error instanceof Error ? `${error.name}: ${error.message}` : String(error) });
  }
}
