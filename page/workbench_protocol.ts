// What crosses between the page and the core's WorkbenchModel: the actions the
// page sends, the snapshot it renders and the effects it performs. Every value
// travels as JSON; a picked file's bytes are written into a buffer the module
// lends, and its finishSlotLoad names that buffer.
import type { Drawing } from './canvas_replay';

export type ReportMode = 'daily' | 'delivery' | 'afterSales' | 'opinions';

export type SourceKind =
  | 'roster'
  | 'dailyDelivery'
  | 'dailyAfterSales'
  | 'dailyLowScore'
  | 'dailyLfp'
  | 'dailyFaultRepair'
  | 'stats'
  | 'details';

export type CopyState = 'done' | 'fallback';

export type WorkbenchAction =
  | { type: 'switchMode'; mode: ReportMode }
  | { type: 'startSlotLoad'; slot: SourceKind }
  | {
      type: 'finishSlotLoad';
      slot: SourceKind;
      startedIn: ReportMode;
      fileName: string;
      readFailed?: boolean;
      buffer?: number;
    }
  | { type: 'setReportDate'; date: string }
  | { type: 'setStartDate'; date: string }
  | { type: 'setEndDate'; date: string }
  | { type: 'setModelName'; name: string }
  | { type: 'generateWeeklyReport' }
  | { type: 'chartImagesRendered'; reportId: number; bar: string; pie: string }
  | { type: 'copyReport' }
  | { type: 'copyFinished'; state: CopyState }
  | { type: 'downloadReportHtml' };

export type WorkbenchEffect =
  | { type: 'scrollIntoView'; delayMs: number; elementId: string }
  | { type: 'renderCharts'; reportId: number; bar: Drawing; pie: Drawing | null }
  | { type: 'copyToClipboard'; html: string; elementId: string; reportSelector: string }
  | { type: 'saveFile'; fileName: string; mimeType: string; content: string };

export interface HeroView {
  lead: string;
  report: string;
  paragraph: string;
}

export interface SlotCardView {
  slot: SourceKind;
  title: string;
  hint: string;
  ready: boolean;
  loading: boolean;
  fileName: string;
  rowCount: string;
  icon: string;
  detail: string;
  buttonText: string;
}

export interface AttendanceView {
  ready: boolean;
  caption: string;
  figure: string;
  detail: string;
}

export interface DailySettingsView {
  reportDate: string;
  attendance: AttendanceView;
}

export interface ModelFieldView {
  value: string;
  placeholder: string;
  suggestions: string[];
}

export interface GenerateButtonView {
  label: string;
  arrow: string;
  enabled: boolean;
}

export interface WeeklySettingsView {
  startDate: string;
  endDate: string;
  model: ModelFieldView | null;
  generate: GenerateButtonView;
}

export interface SettingsView {
  title: string;
  subtitle: string;
  daily: DailySettingsView | null;
  weekly: WeeklySettingsView | null;
}

export interface EmptyStepView {
  number: string;
  text: string;
}

export interface EmptyStateView {
  heading: string;
  line: string;
  steps: EmptyStepView[];
}

export interface MetricCardView {
  label: string;
  figure: string;
  note: string;
  alert: boolean;
}

export interface DashboardView {
  label: string;
  kicker: string;
  cards: MetricCardView[];
}

export interface PreviewView {
  kicker: string;
  title: string;
  subtitle: string;
  downloadText: string;
  copyText: string;
  fallbackNotice: string;
  elementId: string;
  reportRevision: string;
  fileName: string;
}

export interface WorkbenchSnapshot {
  mode: ReportMode;
  hero: HeroView;
  slots: SlotCardView[];
  settings: SettingsView;
  alert: string;
  emptyState: EmptyStateView | null;
  dashboard: DashboardView | null;
  preview: PreviewView | null;
}

export interface DispatchResult {
  snapshot: WorkbenchSnapshot;
  effects: WorkbenchEffect[];
  reportHtml?: string;
}
