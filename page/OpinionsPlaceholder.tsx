// The open-feedback tool's screen until the tool itself arrives: the
// navigation, so that the user can go back to a report.
import { ReportNav } from './ReportNav';
import type { ReportMode } from './generated/workbench_messages';

export function OpinionsPlaceholder({ onSwitch }: { onSwitch: (mode: ReportMode) => void }) {
  return (
    <>
      <ReportNav mode="opinions" onSwitch={onSwitch} />
      <section class="panel shell opinions-placeholder">
        <p class="eyebrow">AI QUALITY REVIEW</p>
        <h1>开放意见整理</h1>
      </section>
    </>
  );
}
