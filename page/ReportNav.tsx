// The navigation between the four tools.
import type { ReportMode } from './generated/workbench_messages';

const TOOLS: { mode: ReportMode; number: string; label: string }[] = [
  { mode: 'daily', number: '01', label: '回访日报' },
  { mode: 'delivery', number: '02', label: '交付周报' },
  { mode: 'afterSales', number: '03', label: '售后周报' },
  { mode: 'opinions', number: '04', label: '开放意见整理' },
];

export function ReportNav({ mode, onSwitch }: { mode: ReportMode; onSwitch: (mode: ReportMode) => void }) {
  return (
    <nav class="report-nav shell" aria-label="报告类型">
      {TOOLS.map((tool) => (
        <button
          type="button"
          key={tool.mode}
          class={tool.mode === mode ? 'is-active' : undefined}
          onClick={() => onSwitch(tool.mode)}
        >
          <span>{tool.number}</span>
          {tool.label}
        </button>
      ))}
    </nav>
  );
}
