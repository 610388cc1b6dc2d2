import { Construction } from 'lucide-react';
import type { ReactNode } from 'react';

/** Says plainly that a part of the screen has not been built, instead of faking it. */
export function NotBuiltYet({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="not-built" role="note" aria-label={title}>
      <Construction size={40} aria-hidden="true" />
      <h2>{title}</h2>
      <p>This part of Tavolen is not built yet.</p>
      {children}
    </section>
  );
}
