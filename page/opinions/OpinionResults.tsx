// The results under review: the head with the download button, the filter
// tabs with their counts, and the list of the cards the filter shows
// (OpinionList).
import { useId } from 'preact/hooks';
import type { OpinionResultsView } from '../generated/opinion_messages';
import { OpinionList } from './OpinionList';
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
  const headingId = useId();
  // The head and the tabs stay at the top of the window while the list
  // scrolls beneath them (opinions.css).
  return (
    <section id={results.elementId} class="opinion-results shell" aria-labelledby={headingId}>
      <div class="opinion-result-bar">
        <div class="opinion-result-head">
          <div>
            <p class="section-kicker">处理结果</p>
            <h2 id={headingId}>逐条复核开放意见</h2>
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
      </div>
      <OpinionList shownIds={shownIds} store={store} />
    </section>
  );
}
