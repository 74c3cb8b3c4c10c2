// The page's side of the workbench: it forwards actions to the core's session,
// keeps the latest snapshot for the views and performs the effects that come
// back. It holds no rule: what a snapshot shows is the core's.
import { runEffect, type EffectPerformers } from './effect_runner';
import type {
  DispatchResult,
  SourceKind,
  WorkbenchAction,
  WorkbenchSession,
  WorkbenchSnapshot,
} from './workbench_protocol';

// A picked or dropped file: its name and a way to read its bytes.
export interface PickedFile {
  readonly name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export class WorkbenchStore {
  private current: WorkbenchSnapshot;
  private readonly listeners = new Set<(snapshot: WorkbenchSnapshot) => void>();

  // `afterPaint` resolves once the browser has shown the latest snapshot.
  constructor(
    private readonly session: WorkbenchSession,
    private readonly performers: EffectPerformers,
    private readonly afterPaint: () => Promise<void>,
  ) {
    this.current = JSON.parse(session.snapshot()) as WorkbenchSnapshot;
  }

  get snapshot(): WorkbenchSnapshot {
    return this.current;
  }

  // Calls `listener` with every new snapshot; returns the unsubscribe.
  subscribe(listener: (snapshot: WorkbenchSnapshot) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Applies one action and performs its effects. Effects run synchronously
  // here, inside the user's event where there is one: the clipboard only
  // accepts a write that a user gesture started.
  dispatch = (action: WorkbenchAction, bytes?: Uint8Array): void => {
    const result = JSON.parse(this.session.dispatch(JSON.stringify(action), bytes)) as DispatchResult;
    this.current = result.snapshot;
    for (const listener of this.listeners) listener(this.current);
    for (const effect of result.effects) runEffect(effect, this.performers, this.dispatch);
  };

  // Loads a picked file into a slot: the card shows that it is working before
  // the file is read, and the browser paints that before the core parses the
  // bytes (which blocks the page for a large file). The load finishes under
  // the mode in which it started, whatever the mode is by then.
  loadSlotFile = async (slot: SourceKind, file: PickedFile): Promise<void> => {
    this.dispatch({ type: 'startSlotLoad', slot });
    const startedIn = this.current.mode;
    let bytes: Uint8Array;
    try {
      [bytes] = await Promise.all([file.arrayBuffer().then((buffer) => new Uint8Array(buffer)), this.afterPaint()]);
    } catch {
      this.dispatch({ type: 'finishSlotLoad', slot, startedIn, fileName: file.name, readFailed: true });
      return;
    }
    this.dispatch({ type: 'finishSlotLoad', slot, startedIn, fileName: file.name }, bytes);
  };
}
