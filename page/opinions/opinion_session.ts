// The core's open-feedback session as the WebAssembly module exports it (and
// as the tests fake it), and how the request server finishes a file import on
// it.
import type { LendingSession } from '../module_file_read';
import type { ScreenPort } from '../screen_port';
import type { ScreenServer, ScreenSession } from '../screen_requests';
import type { OpinionAction, OpinionPageUpdate } from '../generated/opinion_messages';

// dispatch gives the page's update after one action: {snapshot, effects,
// shownIds, cards}, with only the cards that are new or changed since the last
// update and the shown ids only when they changed (null otherwise); snapshot
// the whole screen, every card and the shown ids, no effects. delete() frees
// it, since the module's objects are not collected with the page's; it must
// not be called again.
export interface OpinionSession extends ScreenSession, LendingSession {
  delete(): void;
}

export type OpinionPort = ScreenPort<OpinionAction, OpinionPageUpdate>;

// The open-feedback requests served on `session`. `beforeParse`: see
// FileLoads.
export function opinionServer(session: OpinionSession, beforeParse?: () => Promise<void>): ScreenServer<OpinionAction> {
  return {
    session,
    files: {
      lending: session,
      beforeParse,
      finishLoad: (start, _started, fileName, read) => {
        if (start.type !== 'startOpinionImport') throw new TypeError(`an import cannot start with ${start.type}`);
        return { type: 'finishOpinionImport', fileName, buffer: read.buffer, readFailed: !read.complete };
      },
    },
  };
}
