/** A figure of the summary or the delivery report on its coloured card. */
export function ReportCard({ tone, label, value }: { tone: 'blue' | 'green' | 'violet' | 'orange'; label: string; value: string }) {
  return (
    <div className={`report-card report-card--${tone}`} role="group" aria-label={label}>
      <span className="report-card__label">{label}</span>
      <strong className="report-card__value">{value}</strong>
    </div>
  );
}
