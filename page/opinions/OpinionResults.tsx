// The results under review: the head with the download button, the filter
// tabs with their counts, and the list of the cards the filter shows. The list
// is drawn again only when the shown ids change; a card that changes redraws
// itself (OpinionCard).
import { memo } from 'preact/compat';
import type { OpinionResultsView } from '../generated/opinion_messages';
import { OpinionCard } from './OpinionCard';
import type { OpinionStore } from './opinion_store';

export function OpinionResults({
  results,
  shownIds,
  store,
}: {
  results: OpinionResultsView;
  shownIds: readonly string[];
  store: OpinionStore;
}) {
  const send = store.dispatch;
  return (
    <section class="opinion-results shell">
      <div class="opinion-result-head">
        <div>
          <p class="section-kicker">处理结果</p>
          <h2>逐条复核开放意见</h2>
          <p>默认仅勾选通过代码校验的改写项；待复核项需要确认后再勾选。</p>
        </div>
        <button
          type="button"
          class="button button-primary"
          disabled={!results.downloadEnabled}
          onClick={() => send({ type: 'downloadOpinionCsv' })}
        >
          {results.downloadText}
        </button>
      </div>
      <div class="opinion-summary">
        {results.tabs.map((tab) => (
          <button
            type="button"
            key={tab.filter}
            class={tab.active ? 'is-active' : undefined}
            aria-pressed={tab.active}
            onClick={() => send({ type: 'setOpinionFilter', filter: tab.filter })}
          >
            <span>{tab.label}</span>
            <strong>{tab.count}</strong>
          </button>
        ))}
      </div>
      <OpinionList shownIds={shownIds} store={store} />
    </section>
  );
}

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

const OpinionList = memo(function OpinionList({ shownIds, store }: { shownIds: readonly string[]; store: OpinionStore }) {
  const keys = cardKeys(shownIds);
  return (
    <div class="opinion-list">
      {shownIds.map((id, i) => (
        <OpinionCard key={keys[i]} id={id} store={store} />
      ))}
    </div>
  );
});
