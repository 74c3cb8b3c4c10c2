// The shown report: its toolbar with download and copy, the notice of a copy
// that fell back, and the report element as the core wrote it (every text in
// it is escaped by the core's HTML writer).
import { useId, useLayoutEffect, useRef } from 'preact/hooks';
import type { PreviewView, WorkbenchAction } from '../generated/workbench_messages';
import { showMarkup, type ShownMarkup } from './report_markup';
import { splitLongTables } from './report_rows';

// The report's markup, put into the page only when its revision changes: a
// keystroke elsewhere re-renders the preview but leaves the report's elements
// (hundreds of thousands of characters for a large week) as they are; and
// then only its blocks that changed (report_markup.ts), a long table split
// into parts laid out only where they are seen (report_rows.ts).
function ReportMarkup({ revision, html }: { revision: string; html: string }) {
  const holder = useRef<HTMLDivElement>(null);
  const shown = useRef<ShownMarkup>({ markup: '' });
  useLayoutEffect(() => {
    if (!holder.current) return;
    shown.current = showMarkup(holder.current, shown.current, html);
    splitLongTables(holder.current);
  }, [revision]); // a revision names its markup
  return <div ref={holder} class="report-body" />;
}

export function ReportPreview({
  preview,
  reportHtml,
  send,
}: {
  preview: PreviewView;
  reportHtml: string;
  send: (action: WorkbenchAction) => void;
}) {
  // The region is named by its kicker and the report's title.
  const kickerId = useId();
  const titleId = useId();
  return (
    <section id={preview.elementId} class="report-shell shell" aria-labelledby={`${kickerId} ${titleId}`}>
      <div class="report-toolbar">
        <div>
          <p id={kickerId} class="section-kicker">
            {preview.kicker}
          </p>
          <h2 id={titleId}>{preview.title}</h2>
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
      {preview.fallbackNotice && (
        <div class="error-message" role="alert">
          {preview.fallbackNotice}
        </div>
      )}
      <ReportMarkup revision={preview.reportRevision} html={reportHtml} />
    </section>
  );
}
