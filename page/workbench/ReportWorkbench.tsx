// The workbench screen: a function of the core's snapshot. Every action goes
// to the store, which hands it to the core and performs what comes back.
import { useEffect, useState } from 'preact/hooks';
import { EmptyPreview } from '../EmptyPreview';
import { ReportHero } from './ReportHero';
import { ReportImportPanel } from './ReportImportPanel';
import { OpinionWorkbench } from '../opinions/OpinionWorkbench';
import type { OpinionStore } from '../opinions/opinion_store';
import { ToolNav } from '../ToolNav';
import { ReportPreview } from './ReportPreview';
import { ReportSettingsPanel } from './ReportSettingsPanel';
import { TopBar } from '../TopBar';
import { WeeklyDashboard } from './WeeklyDashboard';
import type { WorkbenchStore } from './workbench_store';
import type { ReportMode } from '../generated/workbench_messages';

// `openOpinions` opens a new store of the open-feedback screen, which replaces
// the whole screen while the mode is opinions.
export function ReportWorkbench({ store, openOpinions }: { store: WorkbenchStore; openOpinions: () => OpinionStore }) {
  const [{ snapshot, reportHtml }, setState] = useState(store.state);
  useEffect(() => {
    const unsubscribe = store.subscribe(setState);
    setState(store.state); // anything dispatched before the subscription
    return unsubscribe;
  }, [store]);
  const send = store.dispatch;
  const switchMode = (mode: ReportMode) => send({ type: 'switchMode', mode });

  if (snapshot.mode === 'opinions') return <OpinionWorkbench open={openOpinions} onSwitch={switchMode} />;

  // The screen's own content is its main landmark, each part of it a region
  // named by its heading; the top bar, the navigation and the footer stand
  // around it.
  return (
    <>
      <TopBar />
      <ToolNav mode={snapshot.mode} onSwitch={switchMode} />
      <main>
        <ReportHero hero={snapshot.hero} />
        <div class="workspace shell">
          <ReportImportPanel slots={snapshot.slots} onFile={store.loadSlotFile} />
          <ReportSettingsPanel settings={snapshot.settings} alert={snapshot.alert} send={send} />
        </div>
        {snapshot.emptyState && <EmptyPreview empty={snapshot.emptyState} />}
        {snapshot.dashboard && <WeeklyDashboard dashboard={snapshot.dashboard} />}
        {snapshot.preview && <ReportPreview preview={snapshot.preview} reportHtml={reportHtml} send={send} />}
        <canvas class="hidden-canvas" aria-hidden="true" />
        <canvas class="hidden-canvas" aria-hidden="true" />
      </main>
      <footer>交付岚枢 · 固定口径计算 · 数据不出浏览器</footer>
    </>
  );
}
