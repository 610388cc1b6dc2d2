import { useEffect } from 'react';
import { billName, type PaymentEntry } from './entries';
import { loadOwed, useOwedEntries } from './record';

/** A payment that went without an answer is settled only when the person who pressed it signs in here: they are told so. */
export const keptAtSignInText = (entry: PaymentEntry) =>
  `${entry.by.name}: ${entry.text} for ${billName(entry)} may or may not be recorded. Sign in again to learn whether it was recorded.`;

/** The sign-in page names the kept payments whose outcome waits for someone to sign in. */
export function KeptAtSignIn() {
  useEffect(() => {
    void loadOwed();
  }, []);
  const kept = useOwedEntries().filter((e): e is PaymentEntry => e.kind === 'payment' && e.state !== 'refused');
  if (kept.length === 0) return null;
  return (
    <ul className="notice signin__notice signin__kept" aria-label="Payments not known yet">
      {kept.map((e) => (
        <li key={e.id}>{keptAtSignInText(e)}</li>
      ))}
    </ul>
  );
}
