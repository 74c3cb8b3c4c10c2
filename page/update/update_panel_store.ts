// The page's side of the update panel: it forwards actions to the core's
// UpdatePanelSession through the screen's port (on the page's thread: the
// panel's model is small), keeps the snapshot the panel shows and performs
// the effects that come back, turning each outcome into the action that
// reports it. It holds no rule: every text and every decision is the core's.
import { ScreenStore, type EffectOutcomes } from '../screen_store';
import {
  UPDATE_PANEL_FAILURE_TEXT,
  type UpdatePanelAction,
  type UpdatePanelCommand,
  type UpdatePanelPageUpdate,
  type UpdatePanelEffect,
  type UpdatePanelSnapshot,
} from '../generated/update_panel_messages';
import type { UpdatePanelPort } from './update_panel_session';

// The facilities behind the effects: timers and the desktop host's four update
// operations (the browser's, or the tests'). Each host call settles once with
// the operation's value, or rejects when it failed.
export interface UpdatePanelPerformers {
  // Whether the page runs inside the desktop host.
  readonly hosted: boolean;
  startTimer(timerId: number, delayMs: number, due: () => void): void;
  cancelTimer(timerId: number): void;
  version(): Promise<unknown>;
  check(timeoutMs: number): Promise<unknown>;
  // `onEvent` gets the download's events, in order, before the call settles.
  downloadAndInstall(onEvent: (event: unknown) => void): Promise<unknown>;
  restart(): Promise<unknown>;
}

const PRESSED: Record<UpdatePanelCommand, UpdatePanelAction> = {
  check: { type: 'checkPressed' },
  install: { type: 'installPressed' },
};

// The check's value: null when there is no update, else the update with its
// version. Anything else counts as a failed check.
function checkOutcome(requestId: number, value: unknown): UpdatePanelAction {
  if (value === null) return { type: 'checkAnswered', requestId, version: null };
  const version = (value as { version?: unknown } | undefined)?.version;
  if (typeof version === 'string' && version !== '') return { type: 'checkAnswered', requestId, version };
  return { type: 'checkFailed', requestId };
}

// A download event as the host delivers it ({event: 'Started', contentLength},
// {event: 'Progress', chunkLength}, {event: 'Finished'}); null for anything else.
function downloadEvent(requestId: number, event: unknown): UpdatePanelAction | null {
  const e = (typeof event === 'object' && event !== null ? event : {}) as Record<string, unknown>;
  const length = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) ? value : null);
  switch (e.event) {
    case 'Started':
      return { type: 'downloadEventReceived', requestId, kind: 'started', length: length(e.contentLength) };
    case 'Progress':
      return { type: 'downloadEventReceived', requestId, kind: 'progress', length: length(e.chunkLength) };
    case 'Finished':
      return { type: 'downloadEventReceived', requestId, kind: 'finished', length: null };
    default:
      return null;
  }
}

export function runUpdatePanelEffect(
  effect: UpdatePanelEffect,
  p: UpdatePanelPerformers,
  { report }: EffectOutcomes<UpdatePanelAction>,
): void {
  switch (effect.type) {
    case 'startTimer':
      p.startTimer(effect.timerId, effect.delayMs, () => report({ type: 'silentCheckDue', timerId: effect.timerId }));
      break;
    case 'cancelTimer':
      p.cancelTimer(effect.timerId);
      break;
    case 'askVersion':
      p.version().then(
        (value) => report(typeof value === 'string' ? { type: 'versionAnswered', version: value } : { type: 'versionFailed' }),
        () => report({ type: 'versionFailed' }),
      );
      break;
    case 'checkForUpdate': {
      const { requestId } = effect;
      p.check(effect.timeoutMs).then(
        (value) => report(checkOutcome(requestId, value)),
        () => report({ type: 'checkFailed', requestId }),
      );
      break;
    }
    case 'downloadAndInstall': {
      const { requestId } = effect;
      const onEvent = (event: unknown) => {
        const action = downloadEvent(requestId, event);
        if (action) report(action);
      };
      p.downloadAndInstall(onEvent).then(
        () => report({ type: 'installReturned', requestId }),
        () => report({ type: 'installFailed', requestId }),
      );
      break;
    }
    case 'restart':
      // On success the program ends; only a failure has anything to report.
      p.restart().catch(() => report({ type: 'restartFailed' }));
      break;
  }
}

export class UpdatePanelStore extends ScreenStore<UpdatePanelAction, UpdatePanelPageUpdate, UpdatePanelEffect, UpdatePanelSnapshot> {
  private snapshot: UpdatePanelSnapshot;

  constructor(
    port: UpdatePanelPort,
    private readonly performers: UpdatePanelPerformers,
  ) {
    super(port, (effect, outcomes) => runUpdatePanelEffect(effect, performers, outcomes));
    this.snapshot = port.start.snapshot;
  }

  // Once the session failed over an action, the status is the core's text for that.
  get state(): UpdatePanelSnapshot {
    return this.failed ? { ...this.snapshot, status: UPDATE_PANEL_FAILURE_TEXT } : this.snapshot;
  }

  // The panel is on screen / has left it.
  show = (): void => this.dispatch({ type: 'panelShown', hosted: this.performers.hosted });
  hide = (): void => this.dispatch({ type: 'panelHidden' });

  // The panel's button.
  press = (command: UpdatePanelCommand): void => this.dispatch(PRESSED[command]);

  protected take(update: UpdatePanelPageUpdate): void {
    this.snapshot = update.snapshot;
  }
}
