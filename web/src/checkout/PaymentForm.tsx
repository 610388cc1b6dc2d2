import { Banknote, CreditCard, Printer, Smartphone, Wallet, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { errorText } from '../api/client';
import type { Bill, BillingConfig, PaymentKind, PaymentLine } from '../api/contract/bills';
import type { GatewayOption, UpiRequest } from '../api/contract/upi';
import { writeOrRecheck } from '../api/lostAnswer';
import { requestFor, type KeptRequest } from '../api/requestId';
import { useSession } from '../api/session';
import { loadBill, reopenForItems } from '../bills/api';
import { WhatsAppBillButton } from '../bills/WhatsAppBill';
import { OpenShiftForm } from '../shifts/OpenShiftForm';
import { useShift } from '../shifts/ShiftContext';
import { Field } from '../ui/Field';
import { useFocusBack } from '../ui/useFocusBack';
import { formatMoney, minorToPlain } from '../ui/money';
import { CreditBox } from './CreditBox';
import { DiscountForm } from './DiscountForm';
import type { ServiceEstimate } from './estimate';
import { GatewayPanel } from './GatewayPanel';
import { CardMarks } from './marks';
import { KeptPayment, linesText, RefusedPayment, sendPayment } from './lostPayments';
import { whoOf } from '../owed/entries';
import { holdText, useMoneyHold } from '../owed/holds';
import { billMark, type PaymentsAt } from './paymentAnswer';
import { qrPanel, qrTabs } from './qrChoice';
import { changeToReturn, creditLine, initialMethod, offeredMethods, payLine, quickCash, secondField, typedMoney, typedOrDue, type Preferred } from './tender';
import { UpiPanel } from './UpiPanel';
import { loadGatewayPayment } from './upiApi';
import { VoidBillDialog } from './VoidBillDialog';

export const KIND_ICONS: Record<PaymentKind, LucideIcon> = { cash: Banknote, upi: Smartphone, card: CreditCard, other: Wallet };

export interface PaymentFormProps {
  bill: Bill;
  config: BillingConfig;
  creditAllowed: boolean;
  customerId: string | null;
  riderAllowed: boolean;
  preferred: Preferred;
  upiQr: boolean;
  gateways: readonly GatewayOption[];
  estimate: ServiceEstimate | null;
  /** Where the discount form goes: the checkout's slot under the receipt. */
  discountSlot: HTMLElement | null;
  onPaid: (bill: Bill) => void;
  /** The main PC refused the last payment pressed here (with the bill's payments as they stood at the press); null as a new one goes out. */
  onRefused?: (before: (PaymentsAt & { id: string }) | null) => void;
  onVoided: () => void;
  onItemsReopened: () => void;
  onPrint: () => void;
  onPrintKot: () => void;
  onUpiChange: (request: UpiRequest | null) => void;
  /** The UPI panel's poll found the bill's QR asking more than is due. */
  onUpiStale?: () => void;
  onUpiPaid: () => void;
  onAdjusted: (bill: Bill) => void;
}

/** Pay names what a press sends: the amount typed (the whole due when none is), nothing it cannot read. */
export const payText = (amount: number | null) => (amount === null ? 'Pay' : `Pay ${formatMoney(amount)}`);

/** The paying side of the checkout while the bill is unpaid. */
export function PaymentForm(props: PaymentFormProps) {
  const { bill, config, customerId, upiQr, gateways } = props;
  const { can, user } = useSession();
  const { current, error: shiftError, refresh } = useShift();
  const offered = offeredMethods(config.paymentMethods, can, props.creditAllowed, props.riderAllowed);
  const [methodId, setMethodId] = useState<string | null>(() => initialMethod(offered, props.preferred)?.id ?? null);
  const [amountText, setAmountText] = useState('');
  const [receivedText, setReceivedText] = useState('');
  const [referenceText, setReferenceText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [reopening, setReopening] = useState(false);
  // The id of the last refused press with its lines: pressing again with the same lines repeats it.
  // A press whose outcome is not known is kept with its id in the station's record until it is.
  const [kept, setKept] = useState<KeptRequest | null>(null);
  // What the station's record holds decides whether money is taken here: not while it cannot be read, nor while a
  // payment of this bill is not known, by whoever pressed it, nor while an outcome is not noted in it yet.
  const hold = useMoneyHold(bill.id);
  const held = hold ? holdText(hold) : null;
  const waiting = held !== null;
  // A refusal said in this form has been seen by the person who pressed; one that comes after it closed is kept for them.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const [voiding, setVoiding] = useState(false);
  const [chosenGateway, setChosenGateway] = useState<string | null>(null);
  const [tabsUsed, setTabsUsed] = useState(false);
  const holdFocus = useFocusBack(busy);

  // A gateway payment still running when the form opens keeps its gateway's tab.
  useEffect(() => {
    let live = true;
    loadGatewayPayment(bill.id).then(
      (p) => {
        if (live && p && (p.status === 'pending' || p.status === 'needs_review')) setChosenGateway(p.provider);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [bill.id]);

  const method = offered.find((m) => m.id === methodId) ?? null;
  const due = bill.dueMinor;
  const upiChosen = method?.kind === 'upi' && due > 0;
  const panel = upiChosen ? qrPanel(gateways, chosenGateway, tabsUsed, upiQr) : ({ kind: 'none' } as const);
  const tabs = upiChosen ? qrTabs(gateways, upiQr) : [];
  const qrShown = panel.kind !== 'none';
  const amount = typedOrDue(amountText, due);
  const change = changeToReturn(method, amount, typedMoney(receivedText));
  const credit = offered.find((m) => m.isCredit) ?? null;
  const second = secondField(method);
  const nothingPaid = bill.paidMinor === 0;
  const noShift = current !== null && current.shift === null;

  const clearInputs = () => {
    setAmountText('');
    setReceivedText('');
    setReferenceText('');
  };

  // A bill changed under the form (a payment recorded here or elsewhere) makes what was typed stale.
  const mark = billMark(bill);
  const [seenMark, setSeenMark] = useState(mark);
  if (seenMark !== mark) {
    setSeenMark(mark);
    clearInputs();
    setKept(null);
  }

  const choose = (id: string) => {
    setMethodId(id);
    setReceivedText('');
    setReferenceText('');
    setError(null);
  };

  async function send(lines: PaymentLine[]) {
    if (waiting) return;
    holdFocus();
    setBusy(true);
    setError(null);
    props.onRefused?.(null);
    const before = { id: bill.id, payments: bill.payments.map((p) => ({ id: p.id })) };
    const text = JSON.stringify(lines);
    const { requestId } = requestFor(kept, text);
    setKept(null);
    try {
      // An answer to this id is this payment's: the id goes with these lines only.
      const answer = await sendPayment(
        {
          billId: bill.id,
          invoiceNumber: bill.invoiceNumber,
          place: bill.tableName ?? `#${bill.orderNumber}`,
          requestId,
          lines,
          text: linesText(lines, config.paymentMethods),
          before: before.payments.map((p) => p.id),
          by: whoOf(user),
        },
        { seenHere: () => shown.current },
      );
      clearInputs();
      props.onPaid(answer);
    } catch (failure) {
      // Not known: kept in the station's record, and said by its note until it is.
      if (failure instanceof KeptPayment || !shown.current) return;
      // The inputs and the id stay: pressing again with the same lines repeats the same payment.
      setKept({ requestId, key: text });
      setError(errorText(failure));
      if (failure instanceof RefusedPayment) {
        // Said as not recorded (paid at another till, say) only once the record holds it.
        if (failure.noted) props.onRefused?.(before);
        if (failure.code === 'NO_OPEN_SHIFT') refresh();
      }
    } finally {
      setBusy(false);
    }
  }

  const pay = (event: FormEvent) => {
    event.preventDefault();
    if (busy || waiting || current === null) return;
    const result = payLine({ method, amountText, receivedText, referenceText, due });
    if ('error' in result) {
      setError(result.error);
      return;
    }
    void send(result.line ? [result.line] : []);
  };

  const saveCredit = () => {
    if (busy || waiting || current === null || !credit) return;
    const result = creditLine(credit, method, amountText, due);
    if ('error' in result) {
      setError(result.error);
      return;
    }
    void send([result.line]);
  };

  const addItems = async () => {
    setReopening(true);
    setError(null);
    try {
      // After a lost answer the bill says whether it was taken back.
      await writeOrRecheck<unknown>(
        () => reopenForItems(bill.id),
        async () => ((await loadBill(bill.id)).status === 'void' ? bill : null),
        { maybe: 'the bill may have been taken back', check: 'Look at the bill before you press again.' },
      );
      props.onItemsReopened();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setReopening(false);
    }
  };

  const adjusted = (next: Bill) => {
    clearInputs();
    setKept(null);
    props.onAdjusted(next);
  };

  const discount =
    nothingPaid && props.discountSlot
      ? createPortal(
          <DiscountForm key={bill.id} bill={bill} estimate={props.estimate} limitPercent={config.settings.discountLimitBp / 100} onAdjusted={adjusted} />,
          props.discountSlot,
        )
      : null;

  if (noShift) {
    return (
      <section className="pay-form pay-form--shift" aria-label="Payment">
        <h3>Open your shift first</h3>
        <OpenShiftForm onOpened={refresh} />
        {discount}
      </section>
    );
  }

  const saveCreditButton = credit && due > 0 && (
    <button type="button" className="secondary" title="Put this bill on the customer's credit account" disabled={busy || waiting || current === null} onClick={saveCredit}>
      {busy ? 'Saving…' : 'Save credit'}
    </button>
  );
  const addItemsButton = nothingPaid && can('bills.settle') && (
    <button
      type="button"
      className="secondary"
      title="Take this bill back so more items can be added to the order; make the bill again afterwards"
      disabled={busy || reopening}
      onClick={() => void addItems()}
    >
      {reopening ? 'Opening the order…' : 'Add items'}
    </button>
  );

  return (
    <section className="pay-form" aria-label="Payment">
      <p className="pay-form__due">
        <span>{nothingPaid ? 'Amount due' : 'Still due'}</span> <b>{formatMoney(due)}</b>
      </p>
      <div className="pay-methods" role="radiogroup" aria-label="Payment method">
        {offered.map((m) => {
          const Icon = KIND_ICONS[m.kind] ?? Wallet;
          return (
            <button
              key={m.id}
              type="button"
              role="radio"
              aria-checked={m.id === methodId}
              className={`pay-method pay-method--${m.kind}${m.id === methodId ? ' pay-method--on' : ''}`}
              onClick={() => choose(m.id)}
            >
              <Icon size={18} aria-hidden="true" /> {m.name}
            </button>
          );
        })}
      </div>
      {method?.isCredit && customerId && due > 0 && <CreditBox customerId={customerId} amount={amount ?? due} />}
      {tabs.length > 0 && (
        <div className="choice-bar pay-form__tabs" role="radiogroup" aria-label="Pay UPI with">
          {tabs.map((tab) => {
            const on = tab.provider === null ? panel.kind !== 'gateway' : panel.kind === 'gateway' && panel.gateway.provider === tab.provider;
            return (
              <button
                key={tab.provider ?? ''}
                type="button"
                role="radio"
                aria-checked={on}
                className={`choice-bar__option${on ? ' choice-bar__option--on' : ''}`}
                onClick={() => {
                  setChosenGateway(tab.provider);
                  setTabsUsed(true);
                }}
              >
                {tab.label}
              </button>
            );
          })}
        </div>
      )}
      {panel.kind === 'upi' && (
        <UpiPanel key={bill.id} bill={bill} due={due} held={held} onPaymentRecorded={props.onUpiPaid} onRequestChange={props.onUpiChange} onStale={props.onUpiStale} />
      )}
      {panel.kind === 'gateway' && (
        <GatewayPanel
          key={`${bill.id}:${panel.gateway.provider}`}
          bill={bill}
          due={due}
          provider={panel.gateway.provider}
          label={panel.gateway.label}
          reachable={panel.gateway.reachable}
          held={held}
          onPaymentRecorded={props.onUpiPaid}
          onRequestChange={props.onUpiChange}
        />
      )}
      <form className="pay-form__form" onSubmit={pay} noValidate>
        {!qrShown && (
          <div className="pay-form__fields">
            <Field id="pay-amount" label="Amount">
              <input
                id="pay-amount"
                type="text"
                inputMode="decimal"
                placeholder={minorToPlain(due)}
                value={amountText}
                onChange={(e) => setAmountText(e.target.value)}
              />
            </Field>
            {second && (
              <Field id={second.id} label={second.label}>
                <input
                  id={second.id}
                  type="text"
                  inputMode={second.id === 'pay-tendered' ? 'decimal' : undefined}
                  value={second.id === 'pay-tendered' ? receivedText : referenceText}
                  onChange={(e) => (second.id === 'pay-tendered' ? setReceivedText(e.target.value) : setReferenceText(e.target.value))}
                />
              </Field>
            )}
          </div>
        )}
        {!qrShown && method?.kind === 'cash' && amount !== null && amount > 0 && (
          <div className="cash-chips" role="group" aria-label="Quick cash">
            {quickCash(amount).map((value) => (
              <button key={value} type="button" className="cash-chip" onClick={() => setReceivedText(minorToPlain(value))}>
                {formatMoney(value)}
              </button>
            ))}
          </div>
        )}
        {/* The change to return is seen with Pay: with the on-screen keyboard open both stay in view. */}
        <div className="pay-form__go dialog__go">
          {!qrShown && change > 0 && (
            <p className="pay-form__change">
              Change to return: <b>{formatMoney(change)}</b>
            </p>
          )}
          {error && <p className="error-text">{error}</p>}
          {held && !qrShown && (
            <p className="pay-form__held" role="status">
              {held}
            </p>
          )}
          {current === null && shiftError && (
            // Without a known shift Pay waits: say why, and offer the load again.
            <p className="error-text" role="alert">
              Your shift could not be loaded: {shiftError}{' '}
              <button type="button" className="secondary" onClick={refresh}>
                Try again
              </button>
            </p>
          )}
          {!qrShown && method?.kind === 'card' && (
            <div className="pay-form__cards">
              <span>We accept all major cards</span>
              <CardMarks />
            </div>
          )}
          {!qrShown && !method?.isCredit && (
            <button type="submit" className="pay-form__pay" disabled={busy || waiting || current === null}>
              {busy ? 'Saving…' : payText(amount)}
            </button>
          )}
        </div>
        {(saveCreditButton || addItemsButton) && (
          <div className="pay-form__row">
            {saveCreditButton}
            {addItemsButton}
          </div>
        )}
      </form>
      <div className="pay-form__more">
        <button type="button" className="secondary" onClick={props.onPrint}>
          <Printer size={16} aria-hidden="true" /> Print bill
        </button>
        <button type="button" className="secondary" onClick={props.onPrintKot}>
          Print KOT
        </button>
        <WhatsAppBillButton bill={bill} />
        <button type="button" className="secondary pay-form__void" onClick={() => setVoiding(true)}>
          Void bill
        </button>
      </div>
      {voiding && <VoidBillDialog bill={bill} onClose={() => setVoiding(false)} onVoided={props.onVoided} />}
      {discount}
    </section>
  );
}
