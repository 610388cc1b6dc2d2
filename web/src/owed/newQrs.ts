/**
 * UPI QRs asked for at this station, kept in the station's record before the
 * ask goes out and until it is known whether the main PC made one. The ask
 * carries no requestId, so a lost answer cannot be learned by asking again:
 * the station reads the bill's latest QR instead and takes the one its ask
 * made as a QR it made and watches; one it cannot tell from another
 * station's is watched as a QR shown here, never taken as its own.
 */
import { REQUEST_LIMIT_MS } from '../api/constants';
import { errorText } from '../api/client';
import type { NewUpiBody, UpiRequest } from '../api/contract/upi';
import { answerMayBeLost, REPEAT_AFTER_MS } from '../api/lostAnswer';
import { newRequestId } from '../api/requestId';
import { loadUpiRequest, newUpiRequest } from '../checkout/upiApi';
import { isOpenUpi } from '../checkout/upiRules';
import { formatMoney } from '../ui/money';
import { newQrEntryId, newQrOf, newQrText, sentence, type BillRef, type NewQrEntry, type Who } from './entries';
import { keepMadeQr, keepQr, QrNotKept } from './qrEntries';
import { isQrAskOnItsWay, qrAskEnded, qrAskStarted } from './qrAsks';
import { dropOwed, owedEntries, owedRoom, putOwed } from './record';

/** What the bill's latest QR says of an ask whose answer did not come. */
export type QrReadBack =
  /** Made by this ask: kept as a QR made here. */
  | { kind: 'ours'; request: UpiRequest }
  /** New since the ask, by the same person, for another amount than the due known here: watched as shown here, not as made here. */
  | { kind: 'unsure'; request: UpiRequest }
  /** Nothing new since the ask: it made none. */
  | { kind: 'none' }
  /** Made since the ask by someone else, or for another amount than typed: whatever this ask made was replaced by it. */
  | { kind: 'other'; request: UpiRequest };

const time = (iso: string) => Date.parse(iso);

/**
 * Judges an ask by the bill's latest QR now (null: none), or null while it
 * cannot be told. A new QR replaces the bill's open one at the main PC, so
 * only the latest can be live: it is this ask's when it is new since the ask
 * (another id than the latest before it, made no earlier), made by the
 * person who pressed and for the amount asked. Nothing new means nothing
 * made, once the ask cannot still be on its way: at once when its failure
 * came back, else (found kept after a reload or a restart) only after the
 * longest a request may take.
 */
export function judgeAsk(entry: NewQrEntry, latest: UpiRequest | null, now: number): QrReadBack | null {
  if (!latest || latest.id === entry.before?.id) {
    const over = entry.state === 'unknown' || now - time(entry.at) >= REQUEST_LIMIT_MS;
    return over ? { kind: 'none' } : null;
  }
  const after = !entry.before || time(latest.createdAt) >= time(entry.before.createdAt);
  if (!after || latest.createdByName !== entry.by.name) return { kind: 'other', request: latest };
  if (latest.amountMinor === entry.amountMinor) return { kind: 'ours', request: latest };
  // The due the main PC worked out may differ from the one known here: it may be this ask's, or another screen's.
  return entry.whole ? { kind: 'unsure', request: latest } : { kind: 'other', request: latest };
}

/**
 * Reads the bill's latest QR and ends the ask by it: a QR it made, or one
 * that may be its, is kept and watched first (one made here that the record
 * cannot keep is cancelled at once, `QrNotKept`). Answers what was found, or
 * null while it cannot be told yet; a failed read is raised and the ask stays.
 */
export async function settleAsk(entry: NewQrEntry, load = loadUpiRequest, now: () => number = Date.now): Promise<QrReadBack | null> {
  const seen = judgeAsk(entry, await load(entry.billId), now());
  if (!seen) return null;
  if (seen.kind === 'ours' && isOpenUpi(seen.request)) {
    try {
      await keepMadeQr(seen.request, entry.by);
    } catch (failure) {
      if (failure instanceof QrNotKept && failure.cancelled) await dropOwed(entry.id);
      throw failure;
    }
  }
  if (seen.kind === 'unsure') await keepQr(seen.request, entry.by);
  await dropOwed(entry.id);
  return seen;
}

/** Every ask of the record not on its way from this page, read back once; what cannot be read stays for the next round. */
export async function settleAsks(load = loadUpiRequest): Promise<void> {
  for (const entry of owedEntries()) {
    if (entry.kind !== 'newQr' || isQrAskOnItsWay(entry.id)) continue;
    try {
      await settleAsk(entry, load);
    } catch {
      // Not known yet: the ask stays and holds its bill.
    }
  }
}

export interface QrAsk extends BillRef {
  body: NewUpiBody;
  /** The amount typed, or the due as this station knows it. */
  amountMinor: number;
  by: Who;
}

export interface QrCalls {
  load: (billId: string) => Promise<UpiRequest | null>;
  make: (billId: string, body: NewUpiBody) => Promise<UpiRequest>;
}

const CALLS: QrCalls = { load: loadUpiRequest, make: newUpiRequest };

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Asks the main PC for a new UPI QR of the bill. The bill's latest QR is read
 * first and the ask kept in the station's record before it goes out (either
 * failing sends nothing); a QR made is kept and watched as this station's
 * (`keepMadeQr`). Without an answer the latest QR is read back: the QR this
 * ask made is answered as if it had come; otherwise `QrNotMade`,
 * `QrMadeElsewhere`, or `QrNotKnown` while that read fails too (the ask
 * stays kept, holds the bill and is read back by the station's watch).
 */
export async function askForQr(ask: QrAsk, calls: QrCalls = CALLS, pauseMs = REPEAT_AFTER_MS): Promise<UpiRequest> {
  const open = newQrOf(owedEntries(), ask.billId);
  // A second press makes no second QR while the first one's outcome is not known.
  if (open) throw new QrNotKnown(newQrText(open, isQrAskOnItsWay(open.id)));
  let before: UpiRequest | null;
  try {
    before = await calls.load(ask.billId);
  } catch (failure) {
    throw new QrNotAsked(`this station could not read the bill's QR from the main PC first. ${sentence(errorText(failure))}`);
  }
  const entry: NewQrEntry = {
    id: newQrEntryId(newRequestId()),
    kind: 'newQr',
    billId: ask.billId,
    invoiceNumber: ask.invoiceNumber,
    place: ask.place,
    amountMinor: ask.amountMinor,
    whole: ask.body.amountMinor === undefined,
    before: before ? { id: before.id, createdAt: before.createdAt } : null,
    by: ask.by,
    at: new Date().toISOString(),
    state: 'making',
    why: null,
  };
  qrAskStarted(entry.id);
  try {
    try {
      await putOwed(entry);
    } catch (failure) {
      void dropOwed(entry.id).catch(() => undefined);
      throw new QrNotAsked(`this station could not keep a record of it. ${sentence(errorText(failure))}`);
    }
    // The QR made is kept beside the ask before the ask ends: without room for it, it would be cancelled at once.
    if (owedRoom() < 1) {
      void dropOwed(entry.id).catch(() => undefined);
      throw new QrNotAsked(`this station could not keep a record of it. ${NO_ROOM}`);
    }
    let made: UpiRequest;
    try {
      made = await calls.make(ask.billId, ask.body);
    } catch (failure) {
      if (!answerMayBeLost(failure)) {
        void dropOwed(entry.id).catch(() => undefined);
        throw failure;
      }
      return await readBack({ ...entry, state: 'unknown', why: errorText(failure) }, calls, pauseMs);
    }
    try {
      return await keepMadeQr(made, ask.by);
    } finally {
      // The QR is kept as made here (or cancelled): the ask has ended.
      void dropOwed(entry.id).catch(() => undefined);
    }
  } finally {
    qrAskEnded(entry.id);
  }
}

async function readBack(entry: NewQrEntry, calls: QrCalls, pauseMs: number): Promise<UpiRequest> {
  const why = entry.why ?? '';
  // The record keeps it as not known either way: on the disk it stays as on its way until this is written.
  await putOwed(entry).catch(() => undefined);
  // What the main PC does with a request that reached it shows once it has done it.
  await pause(pauseMs);
  let seen: QrReadBack | null;
  try {
    seen = await settleAsk(entry, calls.load);
  } catch (failure) {
    if (failure instanceof QrNotKept) throw failure;
    throw new QrNotKnown(why);
  }
  if (!seen) throw new QrNotKnown(why);
  switch (seen.kind) {
    case 'ours':
    case 'unsure':
      return seen.request;
    case 'none':
      throw new QrNotMade(why);
    case 'other':
      throw new QrMadeElsewhere(seen.request);
  }
}

/** A new QR takes two entries of the record while it is made: the ask and the QR. */
export const NO_ROOM = "The station's record has room for 1 more entry, and a new UPI QR needs 2.";

/** Nothing was sent: the bill's QR could not be read first, or the record could not keep the ask. */
export class QrNotAsked extends Error {
  constructor(why: string) {
    super(`No QR was made: ${why}`);
    this.name = 'QrNotAsked';
  }
}

/** No answer came back and the main PC holds no QR made since the ask. */
export class QrNotMade extends Error {
  constructor(why: string) {
    super(`No QR was made: ${why}`);
    this.name = 'QrNotMade';
  }
}

/** No answer came back, and the bill's latest QR was made elsewhere: whatever the ask made was replaced by it. */
export class QrMadeElsewhere extends Error {
  constructor(readonly request: UpiRequest) {
    super(
      `No answer came back, and the bill's latest UPI QR (${formatMoney(request.amountMinor)}) was made by ${request.createdByName || 'someone else'}: any QR this press made was replaced by it.`,
    );
    this.name = 'QrMadeElsewhere';
  }
}

/** No answer came back and what the main PC holds could not be read: the ask stays kept, and the checkout says so. */
export class QrNotKnown extends Error {
  constructor(why: string) {
    super(why);
    this.name = 'QrNotKnown';
  }
}
