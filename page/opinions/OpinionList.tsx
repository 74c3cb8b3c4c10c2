// The list of the cards the filter shows. A long list draws only the cards
// within reach of the window (card_window.ts), with empty space standing in
// for the others, so that 5,000 results show, filter and take keystrokes as
// quickly as 50: the cards drawn are measured after each drawing and on every
// scroll, and the window is worked out again from those heights. The list is
// drawn again only when the shown ids or the window change; a card that
// changes redraws itself (OpinionCard).
import { memo } from 'preact/compat';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { CardHeights, cardWindow, sameWindow, type CardWindow } from './card_window';
import { OpinionCard } from './OpinionCard';
import type { OpinionStore } from './opinion_store';

// Keys are the ids; should the service give one id twice, the later cards
// take a numbered key of their own.
function cardKeys(ids: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return ids.map((id) => {
    const times = seen.get(id) ?? 0;
    seen.set(id, times + 1);
    return times === 0 ? id : `${id}\u0000${times}`;
  });
}

export const OpinionList = memo(function OpinionList({
  shownIds,
  store,
}: {
  shownIds: readonly string[];
  store: OpinionStore;
}) {
  const list = useRef<HTMLDivElement>(null);
  const [heights] = useState(() => new CardHeights());
  const keys = useMemo(() => cardKeys(shownIds), [shownIds]);
  const [shown, setShown] = useState<CardWindow>(() => cardWindow(keys, heights, Infinity, 0));

  // Measures the cards drawn and works out the window again.
  const place = useCallback(() => {
    const element = list.current;
    if (!element) return;
    for (const card of element.children) {
      const key = (card as HTMLElement).dataset.key;
      if (key !== undefined) heights.set(key, (card as HTMLElement).offsetHeight);
    }
    const next = cardWindow(keys, heights, element.getBoundingClientRect().top, window.innerHeight);
    setShown((current) => (sameWindow(current, next) ? current : next));
  }, [keys, heights]);

  // After every drawing, before the browser paints it.
  useLayoutEffect(place);

  useEffect(() => {
    let frame = 0;
    const later = () => {
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), place()));
    };
    window.addEventListener('scroll', later, { passive: true });
    window.addEventListener('resize', later);
    return () => {
      window.removeEventListener('scroll', later);
      window.removeEventListener('resize', later);
      cancelAnimationFrame(frame);
    };
  }, [place]);

  const first = Math.min(shown.first, keys.length);
  const end = Math.min(shown.end, keys.length);
  const cards = [];
  for (let i = first; i < end; ++i) {
    cards.push(<OpinionCard key={keys[i]} cardKey={keys[i]} id={shownIds[i]} position={i + 1} count={keys.length} store={store} />);
  }
  return (
    <div class="opinion-list" role="feed" ref={list}>
      {shown.above > 0 && <div aria-hidden="true" style={{ height: `${shown.above}px` }} />}
      {cards}
      {shown.below > 0 && <div aria-hidden="true" style={{ height: `${shown.below}px` }} />}
    </div>
  );
});
