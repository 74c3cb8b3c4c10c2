// The right panel: the report date (daily) or the week and the model
// (weekly), the generate button, and the alert.
import { useId } from 'preact/hooks';
import { PanelHeading } from '../PanelHeading';
import type { DailySettingsView, SettingsView, WeeklySettingsView, WorkbenchAction } from '../generated/workbench_messages';

type Send = (action: WorkbenchAction) => void;

const MODEL_SUGGESTIONS_ID = 'model-suggestions';

const valueOf = (event: Event) => (event.currentTarget as HTMLInputElement).value;

function DailyControls({ daily, send }: { daily: DailySettingsView; send: Send }) {
  const { attendance } = daily;
  return (
    <>
      <label class="field">
        <span>日报日期</span>
        <input
          type="date"
          value={daily.reportDate}
          onInput={(event) => send({ type: 'setReportDate', date: valueOf(event) })}
        />
      </label>
      <div class={attendance.ready ? 'attendance-result is-ready' : 'attendance-result'}>
        <span>{attendance.caption}</span>
        <strong>{attendance.figure}</strong>
        <small>{attendance.detail}</small>
      </div>
    </>
  );
}

function WeeklyControls({ weekly, send }: { weekly: WeeklySettingsView; send: Send }) {
  const { model, generate } = weekly;
  return (
    <>
      <div class="field-grid">
        <label class="field">
          <span>开始日期</span>
          <input
            type="date"
            value={weekly.startDate}
            onInput={(event) => send({ type: 'setStartDate', date: valueOf(event) })}
          />
        </label>
        <label class="field">
          <span>结束日期</span>
          <input
            type="date"
            value={weekly.endDate}
            onInput={(event) => send({ type: 'setEndDate', date: valueOf(event) })}
          />
        </label>
      </div>
      {model && (
        <label class="field">
          <span>新车型名称</span>
          <input
            type="text"
            value={model.value}
            placeholder={model.placeholder}
            list={MODEL_SUGGESTIONS_ID}
            onInput={(event) => send({ type: 'setModelName', name: valueOf(event) })}
          />
          <datalist id={MODEL_SUGGESTIONS_ID}>
            {model.suggestions.map((name) => (
              <option key={name} value={name} />
            ))}
          </datalist>
        </label>
      )}
      <button
        type="button"
        class="button button-primary generate-button"
        disabled={!generate.enabled}
        onClick={() => send({ type: 'generateWeeklyReport' })}
      >
        <span>{generate.label}</span> <span>{generate.arrow}</span>
      </button>
    </>
  );
}

export function ReportSettingsPanel({ settings, alert, send }: { settings: SettingsView; alert: string; send: Send }) {
  const titleId = useId();
  return (
    <section class="panel settings-panel" aria-labelledby={titleId}>
      <PanelHeading number="02" title={settings.title} line={settings.subtitle} titleId={titleId} />
      {settings.daily && <DailyControls daily={settings.daily} send={send} />}
      {settings.weekly && <WeeklyControls weekly={settings.weekly} send={send} />}
      {alert && (
        <div class="error-message" role="alert">
          {alert}
        </div>
      )}
    </section>
  );
}
