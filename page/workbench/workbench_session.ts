// The core's workbench session as the WebAssembly module exports it (and as the
// tests fake it), and how the request server finishes a file load on it.
import type { LendingSession } from '../module_file_read';
import type { ScreenPort } from '../screen_port';
import type { ScreenServer, ScreenSession } from '../screen_requests';
import type { WorkbenchAction, WorkbenchPageUpdate } from '../generated/workbench_messages';

// dispatch gives {"snapshot":…,"effects":[…]} and, when the report's markup
// changed since the last answer, "reportHtml"; snapshot the same with no
// effects and always with "reportHtml". A file's bytes go into buffers the
// module lends; finishSlotLoad names the buffer it hands over.
export interface WorkbenchSession extends ScreenSession, LendingSession {}

export type WorkbenchPort = ScreenPort<WorkbenchAction, WorkbenchPageUpdate>;

// The workbench's requests served on `session`: a load finishes under the
// mode it started in, whatever the mode is by then. `beforeParse`: see
// FileLoads.
export function workbenchServer(session: WorkbenchSession, beforeParse?: () => Promise<void>): ScreenServer<WorkbenchAction> {
  return {
    session,
    files: {
      lending: session,
      beforeParse,
      finishLoad: (start, started, fileName, read) => {
        if (start.type !== 'startSlotLoad') throw new TypeError(`a load cannot start with ${start.type}`);
        const startedIn = (started as WorkbenchPageUpdate).snapshot.mode;
        return { type: 'finishSlotLoad', slot: start.slot, startedIn, fileName, buffer: read.buffer, readFailed: !read.complete };
      },
    },
  };
}
