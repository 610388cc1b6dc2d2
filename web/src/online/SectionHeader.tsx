import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import './online.css';

/** The heading band of an order section. */
export function SectionHeader({ icon: Icon, title, hint, actions }: { icon: LucideIcon; title: string; hint?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="section-head">
      <span className="section-head__icon" aria-hidden="true">
        <Icon size={18} />
      </span>
      <h2 className="section-head__title">{title}</h2>
      {hint !== undefined && <span className="section-head__hint">{hint}</span>}
      {actions !== undefined && <span className="section-head__actions">{actions}</span>}
    </div>
  );
}
