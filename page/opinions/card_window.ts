// Which cards of a long list the page draws: those within reach of the
// window, with the height of the cards above and below them standing in as
// empty space. Heights are those measured when a card was last drawn, or the
// average of the measured ones for a card not drawn yet. A short list is drawn
// whole, so that the browser's own find and the reading order see every card.

// Lists up to this long are drawn whole.
export const WHOLE_LIST_UP_TO = 60;
// How far beyond the window cards are drawn, above and below, in CSS pixels.
export const REACH_PX = 900;
// The guess for a card's height before any card has been measured.
const FIRST_GUESS_PX = 300;

export interface CardWindow {
  first: number; // index of the first card drawn
  end: number; // one past the last card drawn
  above: number; // the height standing in for the cards before `first`
  below: number; // and for those from `end` on
}

// The measured heights of cards by key, and their average.
export class CardHeights {
  private readonly heights = new Map<string, number>();
  private total = 0;

  // Notes a card's height; says whether it differs from the one known.
  set(key: string, height: number): boolean {
    const known = this.heights.get(key);
    if (known === height) return false;
    this.total += height - (known ?? 0);
    this.heights.set(key, height);
    return true;
  }

  of(key: string): number {
    return this.heights.get(key) ?? (this.heights.size ? this.total / this.heights.size : FIRST_GUESS_PX);
  }
}

// The cards to draw for a list whose top stands `listTop` pixels below the
// window's top (negative once scrolled past), in a window `viewHeight` high.
export function cardWindow(keys: readonly string[], heights: CardHeights, listTop: number, viewHeight: number): CardWindow {
  const count = keys.length;
  if (count <= WHOLE_LIST_UP_TO) return { first: 0, end: count, above: 0, below: 0 };
  const from = -listTop - REACH_PX;
  const to = -listTop + viewHeight + REACH_PX;
  let y = 0;
  let i = 0;
  for (; i < count; ++i) {
    const height = heights.of(keys[i]);
    if (y + height > from) break;
    y += height;
  }
  // At least one card is drawn (past the end of the list, the last one), so
  // that the list never stands empty and there is a card to measure.
  if (i === count) {
    i = count - 1;
    y -= heights.of(keys[i]);
  }
  const first = i;
  const above = y;
  y += heights.of(keys[i++]);
  for (; i < count && y < to; ++i) y += heights.of(keys[i]);
  const end = i;
  let below = 0;
  for (; i < count; ++i) below += heights.of(keys[i]);
  return { first, end, above, below };
}

export function sameWindow(a: CardWindow, b: CardWindow): boolean {
  return a.first === b.first && a.end === b.end && a.above === b.above && a.below === b.below;
}
