import type { MayHaveRecorded } from '../api/lostAnswer';

/**
 * Shown after a write whose answer was lost when the read-back cannot tell
 * whether this press made the record: what the main PC holds now, and that
 * sending again is the cashier's choice.
 */
export function MayHaveRecordedNote({ unsure, again }: { unsure: MayHaveRecorded; again: string }) {
  return (
    <p className="notice" role="alert">
      <strong>No answer came back: the main PC may have recorded this.</strong> {unsure.holds ?? 'What it holds now could not be read.'} Press “{again}” only
      if it is not there.
    </p>
  );
}
