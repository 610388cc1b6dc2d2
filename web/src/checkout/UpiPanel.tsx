import { Check, QrCode } from 'lucide-react';
import { useCallback, useEffect, useEffectEvent, useRef, useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import { writeOrRecheck } from '../api/lostAnswer';
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { Field } from '../ui/Field';
import { confirmQuestion } from '../ui/confirm';
import { formatMoney, minorToPlain, parseMoney } from '../ui/money';
import { askText } from './ask';
import { useNow } from './hooks';
import { UpiAppMarks } from './marks';
import { QrImage } from '../ui/QrImage';
import { claimUpi, cancelUpi, failUpi, loadUpiRequest, verifyUpi } from './upiApi';
import { claimedOverAsk, dueOfRequest, newOverClaimQuestion } from './qrClaims';
import { useSession } from '../api/session';
import { whoOf } from '../owed/entries';
import { QrNotKept, returnDue } from '../owed/qrEntries';
import { askForQr, QrMadeElsewhere } from '../owed/newQrs';
import { OverAskAlert } from './OverAskAlert';
import { staleOf } from './staleQr';
import './staleQr.css';
import { countdown, isOpenUpi, normalUtr, qrAmount, secondsLeft, UPI_LABELS, UTR_MESSAGE, utrValid } from './upiRules';

export const POLL_MS = 3000;

export interface UpiPanelProps {
  bill: Pick<Bill, 'id' | 'invoiceNumber' | 'tableName' | 'orderNumber'>;
  due: number;
  onPaymentRecorded: () => void;
  onRequestChange: (request: UpiRequest | null) => void;
  /** A load found the bill's QR asking more than is due: the checkout has it cancelled. */
  onStale?: () => void;
  /** Why no money is taken here now (a payment of the bill is not known yet); null when it may be. */
  held?: string | null;
}

function LastRequest({ request }: { request: UpiRequest }) {
  if (request.status === 'verified') {
    const kind = request.utr === request.reference ? 'Ref' : 'UTR';
    return (
      <p className="qr-panel__last">
        <Check size={16} aria-hidden="true" /> Last UPI payment verified ({formatMoney(request.amountMinor)}, {kind} {request.utr}).
      </p>
    );
  }
  if (request.status !== 'failed' && request.status !== 'cancelled') return null;
  return (
    <p className="qr-panel__last">
      Last QR {request.status}
      {request.closeReason ? `: ${request.closeReason}` : ''}.
    </p>
  );
}

/** The restaurant's own UPI QR for the bill, confirmed by the cashier. */
export function UpiPanel({ bill, due, onPaymentRecorded, onRequestChange, onStale, held = null }: UpiPanelProps) {
  const { user } = useSession();
  const [request, setRequest] = useState<UpiRequest | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pollError, setPollError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [amount, setAmount] = useState('');
  const [utr, setUtr] = useState('');
  const now = useNow();
  // An answer of an action makes loads that started before it stale.
  const epoch = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const load = useCallback(() => {
    const started = epoch.current;
    loadUpiRequest(bill.id).then(
      (answer) => {
        if (!alive.current || started !== epoch.current) return;
        setRequest(answer);
        setPollError(null);
      },
      (failure) => {
        if (alive.current && started === epoch.current) setPollError(errorText(failure));
      },
    );
  }, [bill.id]);
  useEffect(() => {
    load();
    const timer = setInterval(load, POLL_MS);
    return () => clearInterval(timer);
  }, [load]);

  // A QR for more than is due is on its way out (the checkout replaces it): never offered as current.
  const stale = staleOf({ id: bill.id, dueMinor: due, status: 'unpaid' }, request);
  const open = isOpenUpi(request) && !stale ? request : null;
  const staleNow = useEffectEvent(() => onStale?.());
  useEffect(() => {
    if (stale) staleNow();
  }, [stale]);
  const report = useEffectEvent((value: UpiRequest | null) => {
    onRequestChange(value);
  });
  useEffect(() => {
    report(open);
  }, [open]);
  useEffect(
    () => () => {
      report(null);
    },
    [],
  );

  async function act(action: () => Promise<UpiRequest>, done?: (answer: UpiRequest) => void) {
    if (busy) return;
    setBusy(true);
    setError(null);
    // What the press comes to is said from now on: a read that failed before it, or while it is on its way, is not its answer.
    epoch.current += 1;
    setPollError(null);
    try {
      const answer = await action();
      if (!alive.current) return;
      epoch.current += 1;
      setRequest(answer);
      setPollError(null);
      done?.(answer);
    } catch (failure) {
      if (!alive.current) return;
      setError(errorText(failure));
      // A QR the station could not keep was cancelled at once: shown as it now stands.
      if (failure instanceof QrNotKept && failure.cancelled) {
        epoch.current += 1;
        setRequest(failure.cancelled);
      }
      // No answer came, and the bill's QR now is another screen's: shown as it stands.
      if (failure instanceof QrMadeElsewhere) {
        epoch.current += 1;
        setRequest(failure.request);
      }
      if (failure instanceof ApiError && failure.code === 'UPI_CHANGED') {
        epoch.current += 1;
        load();
      }
    } finally {
      if (alive.current) setBusy(false);
    }
  }

  const showQr = async () => {
    if (held) return;
    const body = qrAmount(amount, parseMoney);
    if (!body) {
      setError('Enter a valid amount.');
      return;
    }
    // A new QR cancels the open one: one the customer says they paid is checked in the bank first.
    if (open?.status === 'claimed' && !(await confirmQuestion(newOverClaimQuestion(open)))) return;
    // Kept in the station's record before it is asked for, and live only while the record keeps it;
    // without an answer, what the main PC made is read back.
    const ask = {
      billId: bill.id,
      invoiceNumber: bill.invoiceNumber,
      place: bill.tableName ?? `#${bill.orderNumber}`,
      body,
      amountMinor: body.amountMinor ?? due,
      by: whoOf(user),
    };
    void act(
      () => askForQr(ask),
      () => setUtr(''),
    );
  };

  const verify = (event: FormEvent) => {
    event.preventDefault();
    if (!open || held) return;
    const typed = normalUtr(utr);
    if (!utrValid(typed)) {
      setError(UTR_MESSAGE);
      return;
    }
    // What the customer paid above the due goes back: kept until the cashier says it did.
    const overAsk = claimedOverAsk(open, Math.min(due, dueOfRequest(open)));
    const by = whoOf(user);
    // A lost answer is read back: a QR verified meanwhile by this press is done, not a failure.
    const verified = async () => {
      const answer = await writeOrRecheck(
        () => verifyUpi(open, typed),
        async () => {
          const now = await loadUpiRequest(bill.id);
          return now?.id === open.id && now.status === 'verified' ? now : null;
        },
        { maybe: 'the QR may have been verified', check: 'Look at the bill’s payments before you verify it again.' },
      );
      if (overAsk) void returnDue(answer, overAsk.asked - overAsk.due, by, { askedMinor: overAsk.asked, dueMinor: overAsk.due }).catch(() => undefined);
      return answer;
    };
    void act(verified, () => onPaymentRecorded());
  };

  /** A step of the QR's own buttons; after a lost answer the bill's QR read again says whether it stands as asked. */
  const closedAs = (q: UpiRequest, status: string, step: () => Promise<UpiRequest>) =>
    writeOrRecheck(
      step,
      async () => {
        const now = await loadUpiRequest(bill.id);
        return now?.id === q.id && now.status === status ? now : null;
      },
      { maybe: `the QR may have been ${status === 'claimed' ? 'marked as paid by the customer' : status}`, check: 'Look at the bill’s QR before you press again.' },
    );

  const notReceived = () => {
    if (!open) return;
    const reason = askText('Payment not received? Say what happened:', 'Not received in the bank');
    if (reason === null || reason.trim() === '') return;
    void act(() => closedAs(open, 'failed', () => failUpi(open, reason)));
  };

  const cancel = async () => {
    if (!open) return;
    if (!(await confirmQuestion('Cancel this QR? (e.g. the customer pays another way)'))) return;
    void act(() => closedAs(open, 'cancelled', () => cancelUpi(open, 'Cancelled at the counter')));
  };

  const shownError = error ?? (busy ? null : pollError);
  if (!open) {
    return (
      <section className="qr-panel" aria-label="UPI QR">
        {request && <LastRequest request={request} />}
        <Field id="upi-amount" label="UPI amount">
          <input
            id="upi-amount"
            type="text"
            inputMode="decimal"
            placeholder={minorToPlain(due)}
            value={amount}
            onChange={(e) => setAmount(e.target.value)}
          />
        </Field>
        <p className="qr-panel__scan">Scan &amp; pay with any UPI app</p>
        <UpiAppMarks />
        {shownError && <p className="error-text">{shownError}</p>}
        {held && (
          <p className="pay-form__held" role="status">
            {held}
          </p>
        )}
        <button type="button" className="qr-panel__show" disabled={busy || held !== null} onClick={() => void showQr()}>
          <QrCode size={18} aria-hidden="true" /> Show UPI QR
        </button>
      </section>
    );
  }

  const left = open.status === 'waiting' ? secondsLeft(open.expiresAt, now) : null;
  // The customer says they paid a QR that asks more than is due: the difference goes back.
  const over = claimedOverAsk(open, Math.min(due, dueOfRequest(open)));
  return (
    // Takes the focus when "Show UPI QR" goes, so the checkout keeps its keys.
    <section className="qr-panel qr-panel--open" aria-label="UPI QR" tabIndex={-1}>
      {over && <OverAskAlert asked={over.asked} due={over.due} />}
      <QrImage svg={open.qrSvg} label="UPI QR code" />
      <p className="qr-panel__amount">{formatMoney(open.amountMinor)}</p>
      <p className="qr-panel__payee">
        to {open.payeeName} · {open.vpa}
      </p>
      <p className="qr-panel__ref">Ref {open.reference}</p>
      <p className={`qr-status qr-status--${open.status}`} role="status">
        {UPI_LABELS[open.status]}
        {left !== null ? ` · ${countdown(left)}` : ''}
      </p>
      <form className="qr-panel__verify" onSubmit={verify} noValidate>
        <Field id="upi-utr" label="UTR / UPI transaction ID (optional)" hint="From the bank or UPI app, if you have it.">
          <input
            id="upi-utr"
            type="text"
            maxLength={40}
            placeholder="e.g. 412345678901"
            value={utr}
            onChange={(e) => setUtr(e.target.value)}
          />
        </Field>
        {shownError && <p className="error-text">{shownError}</p>}
        {held && (
          <p className="pay-form__held" role="status">
            {held}
          </p>
        )}
        <button type="submit" disabled={busy || held !== null}>
          <Check size={18} aria-hidden="true" /> Verify payment
        </button>
      </form>
      <div className="qr-panel__tools">
        {open.status === 'waiting' && (
          <button type="button" className="secondary" disabled={busy} onClick={() => void act(() => closedAs(open, 'claimed', () => claimUpi(open)))}>
            Customer says paid
          </button>
        )}
        <button type="button" className="secondary" disabled={busy || held !== null} onClick={() => void showQr()}>
          New QR
        </button>
        <button type="button" className="secondary" disabled={busy} onClick={notReceived}>
          Not received
        </button>
        <button type="button" className="link-button qr-panel__cancel" disabled={busy} onClick={() => void cancel()}>
          Cancel QR
        </button>
      </div>
    </section>
  );
}
