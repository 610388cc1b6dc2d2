import { Check, CircleAlert, QrCode, RefreshCw, WifiOff } from 'lucide-react';
import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { ApiError, errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import type { GatewayPayment, UpiRequest } from '../api/contract/upi';
import { writeOrRecheck, writeOrTell } from '../api/lostAnswer';
import { Field } from '../ui/Field';
import { confirmQuestion } from '../ui/confirm';
import { formatMoney, minorToPlain, parseMoney } from '../ui/money';
import { useNow } from './hooks';
import { QrImage } from '../ui/QrImage';
import { cancelGatewayPayment, checkGatewayPayment, loadGatewayPayment, newGatewayPayment } from './upiApi';
import { countdown, GATEWAY_LABELS, GATEWAY_LAST_WORDS, gatewayAsUpi, isOpenGateway, qrAmount, secondsLeft } from './upiRules';
import { POLL_MS } from './UpiPanel';

export interface GatewayPanelProps {
  bill: Pick<Bill, 'id'>;
  due: number;
  provider: string;
  label: string;
  reachable: boolean;
  onPaymentRecorded: () => void;
  onRequestChange: (request: UpiRequest | null) => void;
  /** Why no money is taken here now (a payment of the bill is not known yet); null when it may be. */
  held?: string | null;
}

function expiryTime(iso: string | null): string {
  const d = iso ? new Date(iso) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }) : '';
}

function LastPayment({ payment }: { payment: GatewayPayment }) {
  if (payment.status === 'success') {
    return (
      <p className="qr-panel__last">
        <Check size={16} aria-hidden="true" /> Last {payment.providerLabel} payment confirmed ({formatMoney(payment.amountMinor)}
        {payment.bankRef ? `, Ref ${payment.bankRef}` : ''}).
      </p>
    );
  }
  const word = GATEWAY_LAST_WORDS[payment.status];
  if (!word) return null;
  return (
    <p className="qr-panel__last">
      Last {payment.providerLabel} {word}
      {payment.status === 'failed' && payment.resultMessage ? ` — ${payment.resultMessage}` : ''}.
    </p>
  );
}

/** A payment gateway's QR for the bill; the gateway itself confirms the payment. */
export function GatewayPanel({ bill, due, provider, label, reachable, onPaymentRecorded, onRequestChange, held = null }: GatewayPanelProps) {
  const [payment, setPayment] = useState<GatewayPayment | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pollError, setPollError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [amount, setAmount] = useState('');
  const now = useNow();
  const epoch = useRef(0);
  const alive = useRef(true);
  const reported = useRef<string | null>(null);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Once per payment id, however many polls see the success.
  const recorded = useEffectEvent(() => {
    onPaymentRecorded();
  });
  useEffect(() => {
    if (payment?.status === 'success' && payment.id !== reported.current) {
      reported.current = payment.id;
      recorded();
    }
  }, [payment]);

  const load = useCallback(() => {
    const started = epoch.current;
    loadGatewayPayment(bill.id).then(
      (answer) => {
        if (!alive.current || started !== epoch.current) return;
        setPayment(answer);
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

  // The bill's latest payment shows here only under its own gateway's tab.
  const mine = payment && payment.provider === provider ? payment : null;
  const open = isOpenGateway(mine) ? mine : null;
  const report = useEffectEvent((value: UpiRequest | null) => {
    onRequestChange(value);
  });
  useEffect(() => {
    report(open ? gatewayAsUpi(open) : null);
  }, [open]);
  useEffect(
    () => () => {
      report(null);
    },
    [],
  );

  async function act(action: () => Promise<GatewayPayment>) {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await action();
      if (!alive.current) return;
      epoch.current += 1;
      setPayment(answer);
    } catch (failure) {
      if (!alive.current) return;
      setError(errorText(failure));
      if (failure instanceof ApiError && failure.code === 'GATEWAY_CHANGED') {
        epoch.current += 1;
        load();
      }
    } finally {
      if (alive.current) setBusy(false);
    }
  }

  const showQr = () => {
    if (held) return;
    const body = qrAmount(amount, parseMoney);
    if (!body) {
      setError('Enter a valid amount.');
      return;
    }
    void act(() =>
      writeOrTell(() => newGatewayPayment(bill.id, { provider, ...body }), {
        maybe: `the ${label} QR may have been made`,
        check: 'It shows here once the main PC is read again; look before you show another.',
      }),
    );
  };

  const cancel = async (p: GatewayPayment) => {
    const question = `Cancel this QR? The customer could still pay it until ${expiryTime(p.expiresAt)}; if they do, you will be asked to refund it.`;
    if (!(await confirmQuestion(question))) return;
    void act(() =>
      writeOrRecheck(
        () => cancelGatewayPayment(p, 'Cancelled at the counter'),
        async () => {
          const now = await loadGatewayPayment(bill.id);
          return now?.id === p.id && now.status === 'cancelled' ? now : null;
        },
        { maybe: `the ${label} QR may have been cancelled`, check: 'Look at the QR before you cancel it again.' },
      ),
    );
  };

  const shownError = error ?? pollError;

  if (mine?.status === 'needs_review') {
    return (
      <section className="qr-panel" aria-label={`${label} QR`}>
        <div className="qr-review" role="alert">
          <CircleAlert size={20} aria-hidden="true" />
          <p>
            <b>
              {mine.providerLabel} payment of {formatMoney(mine.amountMinor)} needs review.
            </b>{' '}
            {mine.resultMessage ?? ''} Ask a manager: refund the customer or match it by hand. Do not start another QR for this bill until it is sorted out.
          </p>
        </div>
      </section>
    );
  }

  if (open) {
    const left = open.status === 'pending' ? secondsLeft(open.expiresAt, now) : null;
    const timer = left === null ? '' : left > 0 ? ` · ${countdown(left)}` : ' · QR time is over — still checking';
    return (
      <section className="qr-panel qr-panel--open" aria-label={`${label} QR`}>
        <QrImage svg={open.qrSvg} label={`${open.providerLabel} QR code`} />
        <p className="qr-panel__amount">{formatMoney(open.amountMinor)}</p>
        <p className="qr-panel__payee">
          {open.providerLabel} · {open.environment === 'sandbox' ? 'SANDBOX TEST · ' : ''}Ref {open.orderId}
        </p>
        <p className="qr-status qr-status--waiting" role="status">
          {GATEWAY_LABELS[open.status]}
          {timer}
        </p>
        {shownError && <p className="error-text">{shownError}</p>}
        <button type="button" disabled={busy} onClick={() => void act(() => writeOrTell(() => checkGatewayPayment(open), { maybe: 'the payment may have been checked', check: 'Check it again.' }))}>
          <RefreshCw size={18} aria-hidden="true" /> Check payment status
        </button>
        <p className="qr-panel__note">
          The bill is marked paid only when {open.providerLabel} itself confirms the payment.
          {open.lastError ? ` Last check: ${open.lastError}` : ''}
        </p>
        <div className="qr-panel__tools">
          <button type="button" className="link-button qr-panel__cancel" disabled={busy} onClick={() => void cancel(open)}>
            Cancel QR
          </button>
        </div>
      </section>
    );
  }

  const amountId = `gw-amount-${provider}`;
  return (
    <section className="qr-panel" aria-label={`${label} QR`}>
      {mine && <LastPayment payment={mine} />}
      {!reachable && (
        <p className="qr-offline" role="status">
          <WifiOff size={18} aria-hidden="true" /> No internet connection. {label} needs the internet to make the QR and to confirm the payment, so it
          cannot be used right now. Use another payment method, or try again when the connection is back.
        </p>
      )}
      <Field id={amountId} label={`${label} amount`}>
        <input
          id={amountId}
          type="text"
          inputMode="decimal"
          placeholder={minorToPlain(due)}
          disabled={!reachable}
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
      </Field>
      <p className="qr-panel__scan">Scan &amp; pay with {label}, Google Pay or any UPI app</p>
      {shownError && <p className="error-text">{shownError}</p>}
      {held && (
        <p className="pay-form__held" role="status">
          {held}
        </p>
      )}
      <button type="button" className="qr-panel__show" disabled={busy || !reachable || held !== null} onClick={showQr}>
        <QrCode size={18} aria-hidden="true" /> Show {label} QR
      </button>
    </section>
  );
}
