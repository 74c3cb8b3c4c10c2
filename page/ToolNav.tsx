// The navigation between the four tools. `label` is its accessible name, which
// differs between the workbench and the open-feedback screen.
import type { ReportMode } from './generated/workbench_messages';

const TOOLS: { mode: ReportMode; number: string; label: string }[] = [
  { mode: 'daily', number: '01', label: '回访日报' },
  { mode: 'delivery', number: '02', label: '交付周报' },
  { mode: 'afterSales', number: '03', label: '售后周报' },
  { mode: 'opinions', number: '04', label: '开放意见整理' },
];

export function ToolNav({
  mode,
  onSwitch,
  label = '报告类型',
}: {
  mode: ReportMode;
  onSwitch: (mode: ReportMode) => void;
  label?: string;
}) {
  return (
    <nav class="report-nav shell" aria-label={label}>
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
