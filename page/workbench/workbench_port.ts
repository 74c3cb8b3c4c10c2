// How the workbench's store reaches the core's session: the session may live
// on the page's own thread (sessionPort, below) or in a worker
// (workbench_worker_port.ts), where the core's work never holds up the page.
// Either way each action is answered with the page's update, in the order the
// session applied them.
import { readFileIntoModule, type PickedFile } from '../module_file_read';
import type { PageUpdate, SourceKind, WorkbenchAction } from '../generated/workbench_messages';
import type { WorkbenchSession } from './workbench_session';

// An answer is null when the session failed over the action (the port
// reports why); nothing more comes for that action.
export type Answer = (update: PageUpdate | null) => void;

export interface WorkbenchPort {
  // The screen as the session starts it, with its markup.
  readonly start: PageUpdate;
  dispatch(action: WorkbenchAction, answer: Answer): void;
  // Loads a picked file into a slot: startSlotLoad is answered first (the card
  // shows that it is working), then the file's bytes go into the session and
  // finishSlotLoad, under the mode the load started in, is answered when they
  // are in. Resolves after the last answer.
  loadSlotFile(slot: SourceKind, file: PickedFile, answer: Answer): Promise<void>;
}

// The load's last step: the bytes in a buffer the session lent (`buffer`), or
// a read that failed.
export function finishSlotLoad(
  slot: SourceKind,
  startedIn: PageUpdate['snapshot']['mode'],
  fileName: string,
  read: { buffer: number; complete: boolean },
): WorkbenchAction {
  return { type: 'finishSlotLoad', slot, startedIn, fileName, buffer: read.buffer, readFailed: !read.complete };
}

const updateOf = (text: string) => JSON.parse(text) as PageUpdate;

// The session on the page's thread: every answer comes at once, inside the
// user's event where there is one. A load's bytes go into a buffer the
// module lends while the browser paints the working card; only then does the
// core parse them, which holds up the page for a large file. `afterPaint`
// resolves once the browser has shown the latest snapshot.
export function sessionPort(session: WorkbenchSession, afterPaint: () => Promise<void>): WorkbenchPort {
  const dispatch = (action: WorkbenchAction) => updateOf(session.dispatch(JSON.stringify(action)));
  return {
    start: updateOf(session.snapshot()),
    dispatch: (action, answer) => answer(dispatch(action)),
    loadSlotFile: async (slot, file, answer) => {
      const started = dispatch({ type: 'startSlotLoad', slot });
      answer(started);
      const [read] = await Promise.all([readFileIntoModule(session, file), afterPaint()]);
      answer(dispatch(finishSlotLoad(slot, started.snapshot.mode, file.name, read)));
    },
  };
}

// A port whose session is still opening (in a worker, say): the screen starts
// from `start`, the screen every session starts with, so that it is drawn at
// once; the actions sent meanwhile wait, in order, for the session, and go to
// it as soon as it is open.
export function openingPort(start: PageUpdate, opening: Promise<WorkbenchPort>): WorkbenchPort {
  let opened: WorkbenchPort | null = null;
  const waiting: ((port: WorkbenchPort) => void)[] = [];
  void opening.then((port) => {
    opened = port;
    for (const send of waiting.splice(0)) send(port);
  });
  const whenOpen = (send: (port: WorkbenchPort) => void) => (opened ? send(opened) : void waiting.push(send));
  return {
    start,
    dispatch: (action, answer) => whenOpen((port) => port.dispatch(action, answer)),
    loadSlotFile: (slot, file, answer) =>
      new Promise<void>((done) => whenOpen((port) => void port.loadSlotFile(slot, file, answer).then(done))),
  };
}
