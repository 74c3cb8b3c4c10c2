// The open-feedback screen (开放意见整理): a function of the core's snapshot
// and cards. It opens its own store when it appears and closes it when it goes,
// so every visit starts empty and nothing of a visit outlives it.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { EmptyPreview } from '../EmptyPreview';
import { ToolNav } from '../ToolNav';
import { TopBar } from '../TopBar';
import type { ReportMode } from '../generated/workbench_messages';
import { OpinionHero } from './OpinionHero';
import { OpinionImportPanel } from './OpinionImportPanel';
import { OpinionResults } from './OpinionResults';
import { OpinionRulesPanel } from './OpinionRulesPanel';
import type { OpinionStore } from './opinion_store';

const EMPTY_STATE = {
  heading: '等待CSV和AI处理',
  line: '处理结果不会立即覆盖原数据，可以逐条修改、接受或排除。',
  steps: [
    { number: '1', text: ' 动态识别列' },
    { number: '2', text: ' 规则与AI改写' },
    { number: '3', text: ' 人工复核下载' },
  ],
};

// The parts that never change, made once: a new snapshot does not draw them again.
const TOP_BAR = <TopBar subtitle="日报 · 周报 · 开放意见" status=" AI密钥仅存服务器" downloadLabel={null} />;
const HERO = <OpinionHero />;
const FOOTER = <footer>交付岚枢 · MiniMax语义整理 · 人工确认后写回CSV</footer>;

export function OpinionWorkbench({
  open,
  onSwitch,
}: {
  open: () => OpinionStore;
  onSwitch: (mode: ReportMode) => void;
}) {
  const [store] = useState(open);
  const [{ snapshot, shownIds }, setScreen] = useState(store.state);
  useEffect(() => {
    const unsubscribe = store.subscribe(setScreen);
    setScreen(store.state); // anything dispatched before the subscription
    return () => {
      unsubscribe();
      store.close();
    };
  }, [store]);
  // This screen's own button does nothing: the screen is already shown.
  const navigation = useMemo(
    () => (
      <ToolNav mode="opinions" label="功能类型" onSwitch={(mode) => mode !== 'opinions' && onSwitch(mode)} />
    ),
    [onSwitch],
  );

  return (
    <>
      {TOP_BAR}
      {navigation}
      <main>
        {HERO}
        <div class="opinion-workspace shell">
          <OpinionImportPanel snapshot={snapshot} store={store} />
          <OpinionRulesPanel rules={snapshot.rules} />
        </div>
        {snapshot.results ? (
          <OpinionResults results={snapshot.results} shownIds={shownIds} store={store} />
        ) : (
          <EmptyPreview empty={EMPTY_STATE} badge="Q9" />
        )}
      </main>
      {FOOTER}
    </>
  );
}
