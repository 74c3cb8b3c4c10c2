// The page's side of the workbench: it forwards actions to the core's session
// (through a port: on the page's thread or in a worker), keeps the latest
// snapshot and report markup for the views and performs the effects that come
// back. It holds no rule: what a snapshot shows is the core's.
import { runWorkbenchEffect, type WorkbenchPerformers } from './workbench_effect_runner';
import type { PickedFile } from '../module_file_read';
import type {
  PageUpdate,
  SourceKind,
  WorkbenchAction,
  WorkbenchEffect,
  WorkbenchSnapshot,
} from '../generated/workbench_messages';
import type { WorkbenchPort } from './workbench_port';

// What the views render: the snapshot, and the markup of the report it shows.
// The session sends the markup only when it changed (the snapshot's
// preview.reportRevision changes with it); the store keeps the last it got.
export interface WorkbenchScreen {
  readonly snapshot: WorkbenchSnapshot;
  readonly reportHtml: string;
}

export class WorkbenchStore {
  private current: WorkbenchScreen;
  private readonly listeners = new Set<(state: WorkbenchScreen) => void>();
  // Actions sent and not answered yet.
  private unanswered = 0;
  // Chart drawings under way, and the copies and saves pressed meanwhile.
  private chartsDrawing = 0;
  private readonly waitingForCharts: WorkbenchAction[] = [];

  constructor(
    private readonly port: WorkbenchPort,
    private readonly performers: WorkbenchPerformers,
  ) {
    this.current = { snapshot: port.start.snapshot, reportHtml: port.start.reportHtml ?? '' };
  }

  get state(): WorkbenchScreen {
    return this.current;
  }

  // Calls `listener` with every new state; returns the unsubscribe.
  subscribe(listener: (state: WorkbenchScreen) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Sends one action; its answer is shown and its effects performed. With the
  // session on the page's thread that happens at once, inside the user's event
  // where there is one (the clipboard of some browsers accepts only a write
  // that a user gesture started).
  //
  // A new report is shown at once, its text and tables first; its charts are
  // drawn off the page's thread and their images come back as an action of
  // their own. A copy or a save pressed before they are in waits for them, so
  // that nothing copied or saved lacks a picture.
  dispatch = (action: WorkbenchAction): void => {
    if (this.chartsDrawing > 0 && (action.type === 'copyReport' || action.type === 'downloadReportHtml')) {
      this.waitingForCharts.push(action);
      return;
    }
    ++this.unanswered;
    this.port.dispatch(action, (update) => {
      --this.unanswered;
      this.take(update);
    });
  };

  // Loads a picked file into a slot: the card shows that it is working while
  // the file's bytes go into the session, which then reads them. The load
  // finishes under the mode in which it started, whatever the mode is by then.
  loadSlotFile = (slot: SourceKind, file: PickedFile): Promise<void> => {
    ++this.unanswered;
    let started = false;
    return this.port.loadSlotFile(slot, file, (update) => {
      // The start answers the user's action; the finish is an outcome.
      if (!started) --this.unanswered;
      started = true;
      this.take(update);
    });
  };

  // Keeps an answer and performs its effects. Listeners hear of it only when
  // no action is waiting for its answer: that one brings a newer state, and an
  // older one shown meanwhile would put back, say, a field's text from before
  // the user's last keystroke.
  private take(update: PageUpdate | null): void {
    if (update) {
      this.current = { snapshot: update.snapshot, reportHtml: update.reportHtml ?? this.current.reportHtml };
    }
    if (this.unanswered === 0) for (const listener of this.listeners) listener(this.current);
    if (update) for (const effect of update.effects) this.perform(effect);
  }

  private perform(effect: WorkbenchEffect): void {
    if (effect.type !== 'renderCharts') {
      runWorkbenchEffect(effect, this.performers, this.dispatch);
      return;
    }
    ++this.chartsDrawing;
    runWorkbenchEffect(effect, this.performers, (images) => {
      --this.chartsDrawing;
      this.dispatch(images);
      if (this.chartsDrawing === 0) for (const waiting of this.waitingForCharts.splice(0)) this.dispatch(waiting);
    });
  }
}
