// The page's side of the workbench: it forwards actions to the core's session,
// keeps the latest snapshot and report markup for the views and performs the
// effects that come back. It holds no rule: what a snapshot shows is the core's.
import { runEffect, type EffectPerformers } from './effect_runner';
import { readFileIntoModule, type PickedFile } from './module_file_read';
import type { PageUpdate, SourceKind, WorkbenchAction, WorkbenchSnapshot } from './generated/workbench_messages';
import type { WorkbenchSession } from './workbench_session';

// What the views render: the snapshot, and the markup of the report it shows.
// The session sends the markup only when it changed (the snapshot's
// preview.reportRevision changes with it); the store keeps the last it got.
export interface ScreenState {
  readonly snapshot: WorkbenchSnapshot;
  readonly reportHtml: string;
}

export class WorkbenchStore {
  private current: ScreenState;
  private readonly listeners = new Set<(state: ScreenState) => void>();

  // `afterPaint` resolves once the browser has shown the latest snapshot.
  constructor(
    private readonly session: WorkbenchSession,
    private readonly performers: EffectPerformers,
    private readonly afterPaint: () => Promise<void>,
  ) {
    const start = JSON.parse(session.snapshot()) as PageUpdate;
    this.current = { snapshot: start.snapshot, reportHtml: start.reportHtml ?? '' };
  }

  get state(): ScreenState {
    return this.current;
  }

  // Calls `listener` with every new state; returns the unsubscribe.
  subscribe(listener: (state: ScreenState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Applies one action and performs its effects. Effects run synchronously
  // here, inside the user's event where there is one: the clipboard only
  // accepts a write that a user gesture started.
  dispatch = (action: WorkbenchAction): void => {
    const result = JSON.parse(this.session.dispatch(JSON.stringify(action))) as PageUpdate;
    this.current = { snapshot: result.snapshot, reportHtml: result.reportHtml ?? this.current.reportHtml };
    for (const listener of this.listeners) listener(this.current);
    for (const effect of result.effects) runEffect(effect, this.performers, this.dispatch);
  };

  // Loads a picked file into a slot: the card shows that it is working, the
  // file's bytes go into a buffer the module lends while the browser paints
  // that, and only then does the core parse them (which blocks the page for a
  // large file). The load finishes under the mode in which it started,
  // whatever the mode is by then.
  loadSlotFile = async (slot: SourceKind, file: PickedFile): Promise<void> => {
    this.dispatch({ type: 'startSlotLoad', slot });
    const startedIn = this.current.snapshot.mode;
    const [read] = await Promise.all([readFileIntoModule(this.session, file), this.afterPaint()]);
    this.dispatch({
      type: 'finishSlotLoad',
      slot,
      startedIn,
      fileName: file.name,
      buffer: read.buffer,
      readFailed: !read.complete,
    });
  };
}
