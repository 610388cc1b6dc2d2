import { useEffect } from 'react';
import { billName, newQrAtSignInText, notRecordedText, unnotedRefusalText, type EndedEntry, type NewQrEntry, type OwedEntry, type PaymentEntry, type Who } from './entries';
import { endedAtSignInText } from './holdEnded';
import { holdText } from './holds';
import { loadOwed, refusalNoted, useOwedEntries, useOwedReadable } from './record';
import { isFirstSend, isStopped, usePaymentSends } from './sends';

/** A payment that went without an answer is settled only when the person who pressed it signs in here: they are told so. */
export const keptAtSignInText = (entry: PaymentEntry) =>
  `${entry.by.name}: ${entry.text} for ${billName(entry)} may or may not be recorded. Sign in again to learn whether it was recorded.`;

/**
 * What the sign-in page says of a kept payment: not known yet, its answer
 * still awaited, stopped on its way, refused with nobody there to see it, or
 * refused by an answer the record could not note yet.
 */
export function signInText(entry: PaymentEntry): string {
  // The bill cannot be read here: closed when last read so, else not known.
  if (entry.state === 'refused') return `${entry.by.name}: ${refusalNoted(entry.id) ? notRecordedText(entry, entry.billClosed === true ? true : null) : unnotedRefusalText(entry)}`;
  if (isFirstSend(entry.id)) return `${entry.by.name}: ${entry.text} for ${billName(entry)} is waiting for the main PC's answer.`;
  if (isStopped(entry)) {
    return `${entry.by.name}: ${entry.text} for ${billName(entry)} was on its way to the main PC when this station stopped, and what the main PC answered was not noted. Sign in again to say whether it is sent again.`;
  }
  return keptAtSignInText(entry);
}

/**
 * Each station keeps its own record: a payment kept here is settled only
 * here, and another till knows nothing of it (it would take the same money
 * again). Said wherever a person leaves money kept here.
 */
export const ONLY_HERE_TEXT =
  'Money kept at this till is settled only at this till, when the person named signs in here again: another till does not know of it and would take that money again.';

/** What a sign-out says of the money it leaves kept at this till for the person signing out, or null when none. */
export function keptAtSignOutText(who: Who, entries: readonly OwedEntry[]): string | null {
  const mine = entries.filter((e): e is PaymentEntry | EndedEntry => (e.kind === 'payment' || e.kind === 'ended') && e.by.id === who.id);
  if (mine.length === 0) return null;
  const what = mine.map((e) => `${e.text} for ${billName(e)}`).join('; ');
  const it = mine.length === 1 ? 'It is' : 'They are';
  return `Kept at this till for ${who.name}: ${what}. ${it} settled only when ${who.name} signs in at this till again: another till does not know of ${mine.length === 1 ? 'it' : 'them'} and would take that money again.`;
}

/** Said as not recorded only once the disk holds the refusal. */
const notRecorded = (e: PaymentEntry) => e.state === 'refused' && refusalNoted(e.id);

/** The sign-in page names the kept payments whose outcome waits for someone to sign in, the refusals nobody has seen, and the QRs asked for that may have been made. */
export function KeptAtSignIn() {
  useEffect(() => {
    void loadOwed();
  }, []);
  usePaymentSends();
  const entries = useOwedEntries();
  // Not read: what is kept here is not known, and nothing listed is all there is.
  const { why: unreadable } = useOwedReadable();
  const payments = entries.filter((e): e is PaymentEntry => e.kind === 'payment');
  const ended = entries.filter((e): e is EndedEntry => e.kind === 'ended');
  const asks = entries.filter((e): e is NewQrEntry => e.kind === 'newQr');
  const lists = [
    { label: 'Payments not known yet', lines: payments.filter((e) => !notRecorded(e)).map((e) => ({ id: e.id, text: signInText(e) })) },
    { label: 'Payments not recorded', lines: payments.filter(notRecorded).map((e) => ({ id: e.id, text: signInText(e) })) },
    { label: 'Payment holds ended', lines: ended.map((e) => ({ id: e.id, text: endedAtSignInText(e) })) },
    { label: 'UPI QRs not known yet', lines: asks.map((e) => ({ id: e.id, text: newQrAtSignInText(e) })) },
  ].filter((list) => list.lines.length > 0);
  return (
    <>
      {unreadable && (
        <p className="notice signin__notice signin__kept" role="alert">
          {holdText({ kind: 'unreadable', why: unreadable })}
        </p>
      )}
      {lists.map(({ label, lines }) => (
        <ul key={label} className="notice signin__notice signin__kept" aria-label={label}>
          {lines.map((line) => (
            <li key={line.id}>{line.text}</li>
          ))}
        </ul>
      ))}
      {(payments.length > 0 || ended.length > 0) && <p className="notice signin__notice signin__kept">{ONLY_HERE_TEXT}</p>}
    </>
  );
}
