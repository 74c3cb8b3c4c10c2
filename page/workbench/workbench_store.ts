// The page's side of the workbench: it forwards actions to the core's session
// through the screen's port (screen_port.ts: in a worker, or on the page's
// thread), keeps the latest snapshot and report markup for the views and
// performs the effects that come back. It holds no rule: what a snapshot
// shows is the core's (a copy or a save pressed before a new report's
// pictures are in is held by the model until they are).
import { ScreenStore } from '../screen_store';
import type { PickedFile } from '../module_file_read';
import {
  WORKBENCH_FAILURE_TEXT,
  type SourceKind,
  type WorkbenchAction,
  type WorkbenchEffect,
  type WorkbenchPageUpdate,
  type WorkbenchSnapshot,
} from '../generated/workbench_messages';
import { runWorkbenchEffect, type WorkbenchPerformers } from './workbench_effect_runner';
import type { WorkbenchPort } from './workbench_session';

// What the views render: the snapshot, and the markup of the report it shows.
// The session sends the markup only when it changed (the snapshot's
// preview.reportRevision changes with it); the store keeps the last it got.
export interface WorkbenchScreen {
  readonly snapshot: WorkbenchSnapshot;
  readonly reportHtml: string;
}

export class WorkbenchStore extends ScreenStore<WorkbenchAction, WorkbenchPageUpdate, WorkbenchEffect, WorkbenchScreen> {
  private current: WorkbenchScreen;

  constructor(port: WorkbenchPort, performers: WorkbenchPerformers) {
    super(port, (effect, outcomes) => runWorkbenchEffect(effect, performers, outcomes));
    this.current = { snapshot: port.start.snapshot, reportHtml: port.start.reportHtml ?? '' };
  }

  // Once the session failed over an action, or a chart or the clipboard
  // failed, the alert is the core's text for that.
  get state(): WorkbenchScreen {
    if (!this.failed) return this.current;
    return { ...this.current, snapshot: { ...this.current.snapshot, alert: WORKBENCH_FAILURE_TEXT } };
  }

  // Loads a picked file into a slot: the card shows that it is working while
  // the file's bytes go into the session, which then reads them. The load
  // finishes under the mode in which it started, whatever the mode is by then.
  loadSlotFile = (slot: SourceKind, file: PickedFile): Promise<void> => this.load({ type: 'startSlotLoad', slot }, file);

  protected take(update: WorkbenchPageUpdate): void {
    this.current = { snapshot: update.snapshot, reportHtml: update.reportHtml ?? this.current.reportHtml };
  }
}
