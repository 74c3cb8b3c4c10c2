// What stands below the panels while no report (or, on the open-feedback
// screen, no result) is shown. `badge` is the text in the round mark.
import { useId } from 'preact/hooks';
import type { EmptyStateView } from './generated/workbench_messages';

export function EmptyPreview({ empty, badge = 'CSV' }: { empty: EmptyStateView; badge?: string }) {
  const headingId = useId();
  return (
    <section class="empty-preview shell" aria-labelledby={headingId}>
      <div class="empty-orbit" aria-hidden="true">
        {badge}
      </div>
      <div>
        <h2 id={headingId}>{empty.heading}</h2>
        <p>{empty.line}</p>
      </div>
      <ol>
        {empty.steps.map((step) => (
          <li key={step.number}>
            <strong>{step.number}</strong>
            {step.text}
          </li>
        ))}
      </ol>
    </section>
  );
}
