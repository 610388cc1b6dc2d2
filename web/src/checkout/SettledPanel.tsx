import { CircleCheckBig, Printer } from 'lucide-react';
import type { Bill, BillingConfig } from '../api/contract/bills';
import { WhatsAppBillButton } from '../bills/WhatsAppBill';
import { formatMoney } from '../ui/money';
import { closedBillState, settledFigures, settledLine } from './settled';
import { SettledQr } from './SettledQr';

/** The paid bill: what was received, what went on credit, and the change to give back. */
export function SettledPanel({
  bill,
  config,
  note = null,
  onPrint,
  onDone,
}: {
  bill: Bill;
  config: BillingConfig | null;
  /** Said above all else: the payment pressed here was not what paid the bill. */
  note?: string | null;
  onPrint: () => void;
  onDone: () => void;
}) {
  const figures = settledFigures(bill, config);
  return (
    <section className="settled" aria-label="Settled">
      {note && (
        <p className="notice settled__elsewhere" role="alert">
          {note}
        </p>
      )}
      <SettledQr bill={bill} />
      <CircleCheckBig className="settled__icon" size={64} aria-hidden="true" />
      <h3>{figures.credit > 0 ? 'Credit saved' : 'Payment complete'}</h3>
      <p>{settledLine(bill, figures)}</p>
      {figures.change > 0 && (
        <p className="settled__change">
          Return change: <b>{formatMoney(figures.change)}</b>
        </p>
      )}
      <div className="settled__actions">
        <button type="button" className="secondary" onClick={onPrint}>
          <Printer size={16} aria-hidden="true" /> Print receipt
        </button>
        <WhatsAppBillButton bill={bill} />
        <button type="button" onClick={onDone}>
          Done
        </button>
      </div>
    </section>
  );
}

/** A bill that is void or refunded shows what it is, never "Payment complete". */
export function ClosedBillPanel({ bill, onDone }: { bill: Bill; onDone: () => void }) {
  const state = closedBillState(bill);
  return (
    <section className="settled settled--closed" aria-label="Bill state">
      <h3>{state?.heading ?? `Bill ${bill.status}`}</h3>
      {state && <p>{state.line}</p>}
      <div className="settled__actions">
        <button type="button" onClick={onDone}>
          Done
        </button>
      </div>
    </section>
  );
}
