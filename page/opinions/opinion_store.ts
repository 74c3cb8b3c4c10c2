// The page's side of the open-feedback screen: it forwards actions to the
// core's OpinionSession through the screen's port (screen_port.ts: in a
// worker, or on the page's thread), keeps what the views show (the snapshot,
// the cards by id, the ids the filter shows) and performs the effects that
// come back. It holds no rule: every text it keeps is the core's.
//
// The session sends a card only when it is new or changed, and the shown ids
// only when they changed, so one edit costs one card: the store tells that
// card's listeners, and the list's only when the shown ids moved.
import type { PickedFile } from '../module_file_read';
import { ScreenStore, type EffectOutcomes } from '../screen_store';
import {
  OPINION_FAILURE_TEXT,
  type OpinionAction,
  type OpinionCardView,
  type OpinionEffect,
  type OpinionPageUpdate,
  type OpinionSnapshot,
  type SendRewriteRequest,
} from '../generated/opinion_messages';
import type { OpinionPort } from './opinion_session';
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

export function runOpinionEffect(effect: OpinionEffect, p: OpinionPerformers, { report }: EffectOutcomes<OpinionAction>): void {
  switch (effect.type) {
    case 'sendRewriteRequest':
      p.sendRewrite(effect, report);
      break;
    case 'scrollIntoView':
      p.scrollIntoView(effect.delayMs, effect.elementId);
      break;
    case 'saveFile':
      p.saveFile(effect.fileName, effect.mimeType, effect.content);
      break;
  }
}

export class OpinionStore extends ScreenStore<OpinionAction, OpinionPageUpdate, OpinionEffect, OpinionScreen> {
  private screen: OpinionScreen;
  private readonly cards = new Map<string, OpinionCardView>();
  private readonly cardListeners = new Map<string, Set<(card: OpinionCardView) => void>>();
  // The cards changed since their listeners were last told.
  private readonly changedCards = new Set<string>();

  constructor(
    port: OpinionPort,
    private readonly performers: OpinionPerformers,
  ) {
    super(port, (effect, outcomes) => runOpinionEffect(effect, performers, outcomes));
    this.screen = { snapshot: port.start.snapshot, shownIds: NO_IDS };
    this.take(port.start);
    this.changedCards.clear();
  }

  // Once the session failed over an action, the message is the core's text for that.
  get state(): OpinionScreen {
    if (!this.failed) return this.screen;
    return { ...this.screen, snapshot: { ...this.screen.snapshot, message: OPINION_FAILURE_TEXT } };
  }

  card(id: string): OpinionCardView | undefined {
    return this.cards.get(id);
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

  // Imports a picked file: the screen shows that it is reading while the
  // bytes go into a buffer the session lends, and then the core parses them.
  // A file still being read when the screen is left is dropped with the
  // session.
  importFile = (file: PickedFile): Promise<void> => this.load({ type: 'startOpinionImport' }, file);

  // The screen is left: the requests under way are given up, their answers
  // go nowhere, and the session is freed.
  close(): void {
    if (this.closed) return;
    this.performers.close();
    this.cardListeners.clear();
    super.close();
  }

  protected take(update: OpinionPageUpdate): void {
    // The core's list started over (a new import or a new run): every card kept is gone.
    if (update.forgetCards) this.cards.clear();
    for (const card of update.cards) {
      this.cards.set(card.id, card);
      this.changedCards.add(card.id);
    }
    this.screen = { snapshot: update.snapshot, shownIds: update.shownIds ?? this.screen.shownIds };
  }

  // A card's listeners hear of it as the screen's do: only when no action is
  // waiting for its answer, so a card's text never goes back to an earlier
  // keystroke's.
  protected tellParts(): void {
    for (const id of this.changedCards) {
      const card = this.cards.get(id);
      const listeners = this.cardListeners.get(id);
      if (card && listeners) for (const listener of listeners) listener(card);
    }
    this.changedCards.clear();
  }
}
