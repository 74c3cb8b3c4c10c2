// What stands below the panels while no report is shown.
import type { EmptyStateView } from './generated/workbench_messages';

export function EmptyPreview({ empty }: { empty: EmptyStateView }) {
  return (
    <section class="empty-preview shell">
      <div class="empty-orbit" aria-hidden="true">
        CSV
      </div>
      <div>
        <h2>{empty.heading}</h2>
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
