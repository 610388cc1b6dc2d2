import type { ReactNode } from 'react';

// Cash shifts have no screens yet: the provider passes its children through
// and the bar and pill show nothing rather than a shift that does not exist.

export function ShiftProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function ShiftBar() {
  return null;
}

export function ShiftPill() {
  return null;
}
