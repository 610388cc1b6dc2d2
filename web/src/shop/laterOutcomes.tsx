/**
 * What a decision on an app order ended as, when its dialog closed before the
 * answer came (another till decided it and the list dropped the card). Kept
 * here and shown by `AppOrderOutcomes`, which stays while the lists change.
 */
import { useSyncExternalStore } from 'react';
import { Dialog } from '../ui/Dialog';

export interface LaterOutcome {
  id: number;
  title: string;
  text: string;
}

let told: LaterOutcome[] = [];
let nextId = 1;
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());

export function tellLater(title: string, text: string): void {
  told = [...told, { id: nextId++, title, text }];
  changed();
}

function dismiss(id: number): void {
  told = told.filter((o) => o.id !== id);
  changed();
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};

/** The oldest outcome not yet seen, as a dialog of its own. */
export function AppOrderOutcomes() {
  const outcomes = useSyncExternalStore(subscribe, () => told);
  const first = outcomes[0];
  if (!first) return null;
  return (
    <Dialog title={first.title} onClose={() => dismiss(first.id)}>
      <p className="error-text" role="alert">
        {first.text}
      </p>
      <div className="dialog__actions">
        <button type="button" onClick={() => dismiss(first.id)}>
          OK
        </button>
      </div>
    </Dialog>
  );
}
