// What every screen's store does alike: it sends the user's actions to the
// core's session through the screen's port (screen_port.ts), keeps what the
// answers bring, tells its listeners, and performs the answers' effects with
// the screen's runner, whose outcomes go back as actions. It holds no rule:
// every text it keeps is the core's, but for the screen's fixed failure text,
// shown when the session failed over an action or an effect could not be
// performed, until the user's next action.
import type { PickedFile } from './module_file_read';
import type { ScreenPort } from './screen_port';

// What an effect's performance reports back.
export interface EffectOutcomes<Action> {
  // The outcome, as an action for the session.
  report(action: Action): void;
  // The effect could not be performed.
  fail(): void;
}

export type EffectRunner<Effect, Action> = (effect: Effect, outcomes: EffectOutcomes<Action>) => void;

export abstract class ScreenStore<Action, Update extends { readonly effects: readonly Effect[] }, Effect, State> {
  private readonly listeners = new Set<(state: State) => void>();
  // Actions sent and not answered yet.
  private unanswered = 0;
  // The fixed failure text stands until the user's next action.
  protected failed = false;
  protected closed = false;
  private readonly outcomes: EffectOutcomes<Action> = {
    report: (action) => this.send(action),
    fail: () => {
      if (this.closed) return;
      this.failed = true;
      this.notify();
    },
  };

  constructor(
    protected readonly port: ScreenPort<Action, Update>,
    private readonly run: EffectRunner<Effect, Action>,
  ) {}

  // What the views render, with the failure text in its place while it stands.
  abstract get state(): State;

  // Keeps what an update brings.
  protected abstract take(update: Update): void;

  // Tells the listeners of a screen's parts, before the screen's own (when an
  // answer is shown).
  protected tellParts(): void {}

  // Calls `listener` with every new state; returns the unsubscribe.
  subscribe(listener: (state: State) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The user's action: its answer is shown and its effects performed. With
  // the session on the page's thread that happens at once, inside the user's
  // event.
  dispatch = (action: Action): void => {
    this.failed = false;
    this.send(action);
  };

  // The screen is left: nothing more is sent, shown or performed, and the
  // session is freed.
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.listeners.clear();
    this.port.close();
  }

  // Loads a picked file: `start` is answered first, the session's finishing
  // action when the bytes are in. The start answers the user's action; the
  // finish is an outcome.
  protected load(start: Action, file: PickedFile): Promise<void> {
    if (this.closed) return Promise.resolve();
    this.failed = false;
    ++this.unanswered;
    let started = false;
    return this.port.load(start, file, (update) => {
      if (!started) --this.unanswered;
      started = true;
      this.answered(update);
    });
  }

  private send(action: Action): void {
    if (this.closed) return;
    ++this.unanswered;
    this.port.dispatch(action, (update) => {
      --this.unanswered;
      this.answered(update);
    });
  }

  // Keeps an answer and performs its effects. Listeners hear of it only when
  // no action is waiting for its answer: that one brings a newer state, and an
  // older one shown meanwhile would put back, say, a field's text from before
  // the user's last keystroke. A failed answer shows the failure text.
  private answered(update: Update | null): void {
    if (this.closed) return;
    if (update) this.take(update);
    else this.failed = true;
    if (this.unanswered === 0) this.notify();
    if (update) for (const effect of update.effects) this.run(effect, this.outcomes);
  }

  private notify(): void {
    this.tellParts();
    const state = this.state;
    for (const listener of this.listeners) listener(state);
  }
}
