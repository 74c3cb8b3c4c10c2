// The core's open-feedback session as the WebAssembly module exports it (and
// as the tests fake it): JSON text in, JSON text out, buffers inside the
// module's memory for a picked file's bytes, and delete() to free it, since
// the module's objects are not collected with the page's.
import type { LendingSession } from '../module_file_read';

export interface OpinionSession extends LendingSession {
  // The page's update after one action: {snapshot, effects, shownIds, cards},
  // with only the cards that are new or changed since the last update and the
  // shown ids only when they changed (null otherwise).
  dispatch(actionJson: string): string;
  // The whole screen: every card and the shown ids, no effects.
  snapshot(): string;
  // Frees the session; it must not be called again.
  delete(): void;
}
