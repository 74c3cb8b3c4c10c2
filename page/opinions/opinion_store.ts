// The page's side of the open-feedback screen: it forwards actions to the
// core's OpinionSession, keeps what the views show (the snapshot, the cards by
// id, the ids the filter shows) and performs the effects that come back. It
// holds no rule: every text it keeps is the core's.
//
// The session sends a card only when it is new or changed, and the shown ids
// only when they changed, so one edit costs one card: the store tells that
// card's listeners, and the list's only when the shown ids moved.
import { readFileIntoModule, type PickedFile } from '../module_file_read';
import type {
  OpinionAction,
  OpinionCardView,
  OpinionPageUpdate,
  OpinionSnapshot,
  SendRewriteRequest,
} from '../generated/opinion_messages';
import type { OpinionSession } from './opinion_session';
import type { RewriteOutcome } from './rewrite_requests';

// What the screen's views render apart from the cards.
export interface OpinionScreen {
  readonly snapshot: OpinionSnapshot;
  // The ids of the cards the filter shows, in order; the same array until the
  // session sends another.
  readonly shownIds: readonly string[];
}

// The facilities behind the screen's effects (the browser's, or the tests').
export interface OpinionPerformers {
  sendRewrite(request: SendRewriteRequest, report: (outcome: RewriteOutcome) => void): void;
  saveFile(fileName: string, mimeType: string, content: string): void;
  // After `delayMs`, scrolls smoothly to the element with the id; nothing when
  // it is absent by then.
  scrollIntoView(delayMs: number, elementId: string): void;
  // Gives up whatever is under way; nothing is reported afterwards.
  close(): void;
}

const NO_IDS: readonly string[] = [];

export class OpinionStore {
  private screen: OpinionScreen;
  private readonly cards = new Map<string, OpinionCardView>();
  private readonly listeners = new Set<(screen: OpinionScreen) => void>();
  private readonly cardListeners = new Map<string, Set<(card: OpinionCardView) => void>>();
  private closed = false;

  // `afterPaint` resolves once the browser has shown the latest snapshot.
  constructor(
    private readonly session: OpinionSession,
    private readonly performers: OpinionPerformers,
    private readonly afterPaint: () => Promise<void>,
  ) {
    const start = JSON.parse(session.snapshot()) as OpinionPageUpdate;
    this.screen = { snapshot: start.snapshot, shownIds: NO_IDS };
    this.take(start);
  }

  get state(): OpinionScreen {
    return this.screen;
  }

  card(id: string): OpinionCardView | undefined {
    return this.cards.get(id);
  }

  // Calls `listener` with every new screen; returns the unsubscribe.
  subscribe(listener: (screen: OpinionScreen) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Calls `listener` whenever the card with this id changes.
  subscribeCard(id: string, listener: (card: OpinionCardView) => void): () => void {
    let set = this.cardListeners.get(id);
    if (!set) this.cardListeners.set(id, (set = new Set()));
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0 && this.cardListeners.get(id) === set) this.cardListeners.delete(id);
    };
  }

  // Applies one action and performs its effects. Nothing happens once the
  // screen has been left.
  dispatch = (action: OpinionAction): void => {
    if (this.closed) return;
    const update = JSON.parse(this.session.dispatch(JSON.stringify(action))) as OpinionPageUpdate;
    this.take(update);
    for (const listener of this.listeners) listener(this.screen);
    for (const effect of update.effects) {
      if (effect.type === 'sendRewriteRequest') this.performers.sendRewrite(effect, this.dispatch);
      else if (effect.type === 'scrollIntoView') this.performers.scrollIntoView(effect.delayMs, effect.elementId);
      else this.performers.saveFile(effect.fileName, effect.mimeType, effect.content);
    }
  };

  // Imports a picked file: the screen shows that it is reading, the bytes go
  // into a buffer the module lends while the browser paints that, and then the
  // core parses them. A file still being read when the screen is left is
  // dropped with the session.
  importFile = async (file: PickedFile): Promise<void> => {
    if (this.closed) return;
    this.dispatch({ type: 'startOpinionImport' });
    const [read] = await Promise.all([readFileIntoModule(this.session, file), this.afterPaint()]);
    if (this.closed) return;
    this.dispatch({ type: 'finishOpinionImport', fileName: file.name, buffer: read.buffer, readFailed: !read.complete });
  };

  // The screen is left: the requests under way are given up, their answers
  // go nowhere, and the session is freed.
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.performers.close();
    this.listeners.clear();
    this.cardListeners.clear();
    this.session.delete();
  }

  private take(update: OpinionPageUpdate): void {
    // The core's list started over (a new import or a new run): every card kept is gone.
    if (update.forgetCards) this.cards.clear();
    for (const card of update.cards) {
      this.cards.set(card.id, card);
      const listeners = this.cardListeners.get(card.id);
      if (listeners) for (const listener of listeners) listener(card);
    }
    this.screen = { snapshot: update.snapshot, shownIds: update.shownIds ?? this.screen.shownIds };
  }
}
