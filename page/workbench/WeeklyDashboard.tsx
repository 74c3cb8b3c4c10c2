// The four headline figures above a weekly report.
import type { DashboardView } from '../generated/workbench_messages';

export function WeeklyDashboard({ dashboard }: { dashboard: DashboardView }) {
  return (
    <section class="dashboard shell" aria-label={dashboard.label}>
      <p class="section-kicker">{dashboard.kicker}</p>
      <div class="metric-grid">
        {dashboard.cards.map((card) => (
          <div key={card.label} class={card.alert ? 'metric-alert' : undefined}>
            <span>{card.label}</span>
            <strong>{card.figure}</strong>
            <small>{card.note}</small>
          </div>
        ))}
      </div>
    </section>
  );
}
