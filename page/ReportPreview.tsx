// The shown report: its toolbar with download and copy, the notice of a copy
// that fell back, and the report element as the core wrote it (every text in
// it is escaped by the core's HTML writer).
import type { Preview, WorkbenchAction } from './workbench_protocol';

const REPORT_PREVIEW_ID = 'report-preview';

export function ReportPreview({ preview, send }: { preview: Preview; send: (action: WorkbenchAction) => void }) {
  return (
    <section id={REPORT_PREVIEW_ID} class="report-shell shell">
      <div class="report-toolbar">
        <div>
          <p class="section-kicker">{preview.kicker}</p>
          <h2>{preview.title}</h2>
          <p>{preview.subtitle}</p>
        </div>
        <div class="toolbar-actions">
          <button type="button" class="button button-ghost" onClick={() => send({ type: 'downloadReportHtml' })}>
            {preview.downloadText}
          </button>
          <button type="button" class="button button-primary" onClick={() => send({ type: 'copyReport' })}>
            {preview.copyText}
          </button>
        </div>
      </div>
      {preview.fallbackNotice && <div class="error-message">{preview.fallbackNotice}</div>}
      <div dangerouslySetInnerHTML={{ __html: preview.reportHtml }} />
    </section>
  );
}
