// One result card: the row's meta line, its Q9 text beside the editable
// proposal with its status line, and the row's actions. A card listens for its
// own changes, so an edit redraws this card alone; the text field is given the
// core's text, which is what was typed, so the caret stays where it is. The
// field's label is the core's (the results' `textLabel`: the target column).
import { memo } from 'preact/compat';
import { useEffect, useState } from 'preact/hooks';
import type { OpinionCardView } from '../generated/opinion_messages';
import type { OpinionStore } from './opinion_store';

// `cardKey` names the card in the list's measurements; `position` and `count`
// tell assistive technology where it stands in the whole list, of which only
// a part may be drawn.
export const OpinionCard = memo(function OpinionCard({
  id,
  cardKey,
  position,
  count,
  store,
}: {
  id: string;
  cardKey: string;
  position: number;
  count: number;
  store: OpinionStore;
}) {
  const [card, setCard] = useState(() => store.card(id));
  useEffect(() => {
    const unsubscribe = store.subscribeCard(id, setCard);
    setCard(store.card(id)); // a change between the drawing and the subscription
    return unsubscribe;
  }, [store, id]);
  if (!card) return null;
  const textLabel = store.state.snapshot.results?.textLabel ?? '';
  return (
    <CardBody card={card} textLabel={textLabel} send={store.dispatch} cardKey={cardKey} position={position} count={count} />
  );
});

function CardBody({
  card,
  textLabel,
  send,
  cardKey,
  position,
  count,
}: {
  card: OpinionCardView;
  textLabel: string;
  send: OpinionStore['dispatch'];
  cardKey: string;
  position: number;
  count: number;
}) {
  const { id } = card;
  return (
    <article class={`opinion-item is-${card.action}`} data-key={cardKey} aria-posinset={position} aria-setsize={count}>
      <div class="opinion-item-meta">
        <span>{card.rowLabel}</span>
        <span class="opinion-pill">{card.pill}</span>
        <span>{card.confidence}</span>
      </div>
      <div class="opinion-columns">
        <div>
          <span class="opinion-label">Q9原文</span>
          <p class="opinion-text">{card.q9}</p>
          <small>{card.problemTag}</small>
        </div>
        <div>
          <span class="opinion-label">{textLabel}</span>
          <textarea
            class="opinion-text"
            aria-label={textLabel}
            value={card.text}
            placeholder={card.placeholder}
            onInput={(event) => send({ type: 'editOpinionText', id, text: event.currentTarget.value })}
          />
          <small class={card.warning ? 'is-warning' : undefined}>{card.status}</small>
        </div>
      </div>
      <div class="opinion-actions">
        <label>
          <input
            type="checkbox"
            checked={card.selected}
            disabled={!card.selectable}
            onChange={(event) => send({ type: 'setOpinionSelected', id, selected: event.currentTarget.checked })}
          />{' '}
          写入CSV
        </label>
        <button type="button" onClick={() => send({ type: 'excludeOpinion', id })}>
          排除并留空
        </button>
        <button type="button" onClick={() => send({ type: 'markOpinionForReview', id })}>
          标记待复核
        </button>
      </div>
    </article>
  );
}
