import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

/** A Modern page with its header: icon tile, title, hint and actions on the right. */
export function CashierPage({ icon: Icon, title, hint, actions, children }: { icon: LucideIcon; title: string; hint: string; actions?: ReactNode; children: ReactNode }) {
  return (
    <section className="page2" aria-label={title}>
      <header className="page2__head">
        <span className="page2__icon" aria-hidden="true">
          <Icon size={20} />
        </span>
        <div className="page2__titles">
          <h1 className="page2__title">{title}</h1>
          <p className="page2__hint">{hint}</p>
        </div>
        {actions && <div className="page2__actions">{actions}</div>}
      </header>
      <div className="page2__body">{children}</div>
    </section>
  );
}
