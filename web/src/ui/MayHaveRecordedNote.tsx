import type { ReactNode } from 'react';
import type { MayHaveRecorded, NotSent } from '../api/lostAnswer';

/**
 * Shown after a write whose answer was lost when the read-back cannot tell
 * whether this press made the record: what is new since the press, and that
 * sending again is the cashier's choice (`again`, left out where the main PC
 * refuses a second of it); `children`, what the cashier may do instead.
 */
export function MayHaveRecordedNote({ unsure, again, children }: { unsure: MayHaveRecorded; again?: string; children?: ReactNode }) {
  return (
    <p className="notice" role="alert">
      <strong>No answer came back: the main PC may have recorded this.</strong> {unsure.holds ?? 'What it holds now could not be read.'}
      {again && ` Press “${again}” only if yours is not there.`}
      {children && <> {children}</>}
    </p>
  );
}

/** The look at the press failed: nothing went out, and the press can be tried again. */
export function NotSentNote({ notSent, busy }: { notSent: NotSent; busy: boolean }) {
  return (
    <p className="notice" role="alert">
      <strong>Nothing was sent: this station could not read the current state from the main PC.</strong> {notSent.reason}{' '}
      <button type="submit" className="secondary" disabled={busy}>
        Try again
      </button>
    </p>
  );
}
