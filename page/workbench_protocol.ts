// What crosses between the page and the core's WorkbenchModel: the actions the
// page sends, the snapshot it renders and the effects it performs. Every value
// travels as JSON; a picked file's bytes travel beside its finishSlotLoad.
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

export type CopyOutcome = 'done' | 'fallback';

export type WorkbenchAction =
  | { type: 'switchMode'; mode: ReportMode }
  | { type: 'startSlotLoad'; slot: SourceKind }
  | { type: 'finishSlotLoad'; slot: SourceKind; startedIn: ReportMode; fileName: string; readFailed?: true }
  | { type: 'setReportDate'; date: string }
  | { type: 'setStartDate'; date: string }
  | { type: 'setEndDate'; date: string }
  | { type: 'setModelName'; name: string }
  | { type: 'generateWeeklyReport' }
  | { type: 'chartImagesRendered'; reportId: number; bar: string; pie: string }
  | { type: 'copyReport' }
  | { type: 'copyFinished'; state: CopyOutcome }
  | { type: 'downloadReportHtml' };

export type WorkbenchEffect =
  | { type: 'scrollIntoView'; delayMs: number; elementId: string }
  | { type: 'renderCharts'; reportId: number; bar: Drawing; pie: Drawing | null }
  | { type: 'copyToClipboard'; html: string; elementId: string }
  | { type: 'saveFile'; fileName: string; mimeType: string; content: string };

export interface SlotCard {
  slot: SourceKind;
  title: string;
  hint: string;
  ready: boolean;
  loading: boolean;
  fileName: string;
  rowCount: string;
  buttonText: string;
}

export interface AttendanceBox {
  ready: boolean;
  caption: string;
  figure: string;
  detail: string;
}

export interface DailySettings {
  reportDate: string;
  attendance: AttendanceBox;
}

export interface ModelField {
  value: string;
  placeholder: string;
  suggestions: string[];
}

export interface WeeklySettings {
  startDate: string;
  endDate: string;
  model: ModelField | null;
  generate: { text: string; enabled: boolean };
}

export interface Settings {
  title: string;
  subtitle: string;
  daily: DailySettings | null;
  weekly: WeeklySettings | null;
}

export interface EmptyState {
  heading: string;
  line: string;
  steps: { number: string; text: string }[];
}

export interface MetricCard {
  label: string;
  figure: string;
  note: string;
  alert: boolean;
}

export interface Dashboard {
  label: string;
  kicker: string;
  cards: MetricCard[];
}

export interface Preview {
  kicker: string;
  title: string;
  subtitle: string;
  downloadText: string;
  copyText: string;
  fallbackNotice: string;
  reportHtml: string;
  exportDocument: string;
  fileName: string;
}

export interface WorkbenchSnapshot {
  mode: ReportMode;
  hero: { lead: string; report: string; paragraph: string };
  slots: SlotCard[];
  settings: Settings;
  alert: string;
  emptyState: EmptyState | null;
  dashboard: Dashboard | null;
  preview: Preview | null;
}

export interface DispatchResult {
  snapshot: WorkbenchSnapshot;
  effects: WorkbenchEffect[];
}

// The core's session object as the WebAssembly module exports it (and as the
// tests fake it): JSON text in, JSON text out.
export interface WorkbenchSession {
  // Always called with both arguments; `bytes` is undefined unless the action
  // finishes a load.
  dispatch(action: string, bytes: Uint8Array | undefined): string;
  snapshot(): string;
}
