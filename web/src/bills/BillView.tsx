import { HandCoins, MessageSquare, Printer, RotateCcw, Wallet } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { Bill } from '../api/contract/bills';
import type { Order } from '../api/contract/orders';
import { useSession } from '../api/session';
import { useOwedEntries } from '../owed/record';
import { loadOrder } from '../orders/api';
import { printBill, printPress, sentNote } from '../printing/chain';
import { Receipt } from '../printing/Receipt';
import { ReceiptPrintout } from '../printing/ReceiptPrintout';
import { Dialog } from '../ui/Dialog';
import { countReprint, loadBill } from './api';
import { BillPill } from './BillPill';
import { billLabel, refundableMinor, summaryOfBill } from './billRules';
import { FeedbackDialog } from './FeedbackDialog';
import { RefundDialog } from './RefundDialog';
import { TipDialog } from './TipDialog';
import { WhatsAppBillButton } from './WhatsAppBill';
import './billsList.css';

const CheckoutPanel = lazy(() => import('../checkout/CheckoutPanel'));
const LostPaymentBox = lazy(() => import('../checkout/LostPaymentBox').then((m) => ({ default: m.LostPaymentBox })));

export interface BillViewProps {
  billId: string;
  onClose: () => void;
  /** The bill changed: the list loads again. */
  onChanged: () => void;
}

export function billTitle(bill: Bill | null): string {
  if (!bill) return 'Bill';
  return `Bill ${bill.billNo !== null && bill.billNo !== undefined ? `No. ${bill.billNo} · ` : ''}${bill.invoiceNumber}`;
}

type Box = 'refund' | 'tip' | 'feedback' | null;

/** One bill as its receipt, with what can still be done with it. */
export function BillView({ billId, onClose, onChanged }: BillViewProps) {
  const { can } = useSession();
  const [bill, setBill] = useState<Bill | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [box, setBox] = useState<Box>(null);
  const [opening, setOpening] = useState(false);
  const [checkout, setCheckout] = useState<Order | null>(null);
  const [busy, setBusy] = useState(false);
  const [pagePrint, setPagePrint] = useState<Bill | null>(null);

  useEffect(() => {
    let live = true;
    loadBill(billId).then(
      (loaded) => live && setBill(loaded),
      (failure) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [billId]);

  const reloadQuietly = () => {
    loadBill(billId).then(setBill, () => undefined);
    onChanged();
  };

  const payNow = async () => {
    if (!bill || opening) return;
    setOpening(true);
    setError(null);
    try {
      setCheckout(await loadOrder(bill.orderId));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setOpening(false);
    }
  };

  const reprint = async () => {
    if (!bill || busy || !(await printPress('bill', bill.id))) return;
    setBusy(true);
    setError(null);
    setNote(null);
    try {
      const place = await printBill(bill.id, { reprint: true });
      if (place) {
        setNote(sentNote('Bill', place));
        loadBill(bill.id).then(setBill, () => undefined);
      } else {
        // No printer anywhere: the main PC counts the reprint and the page prints the receipt.
        const counted = await countReprint(bill.id);
        setBill(counted);
        setPagePrint(counted);
      }
      onChanged();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  // A payment this station keeps for the bill is said here whatever the bill's state: a manager may end its hold.
  const kept = useOwedEntries().some((e) => e.kind === 'payment' && e.billId === billId);
  const isVoid = bill?.status === 'void';
  const refundable = bill ? refundableMinor(bill) : 0;

  return (
    <Dialog title={billTitle(bill)} wide className="bill-view" onClose={onClose}>
      {!bill ? (
        error ? (
          <p className="error-text" role="alert">
            {error}
          </p>
        ) : (
          <p role="status">Loading…</p>
        )
      ) : (
        <div className="bill-view__columns">
          <div className="bill-view__receipt">
            <Receipt bill={bill} duplicate={bill.reprintCount > 0} />
          </div>
          <div className="bill-view__side">
            <BillPill status={bill.status} label={billLabel(summaryOfBill(bill))} />
            {kept && (
              <Suspense fallback={null}>
                <LostPaymentBox billId={bill.id} />
              </Suspense>
            )}
            {bill.mergedInto ? (
              <p>Merged into {bill.mergedInto}.</p>
            ) : (
              bill.voidReason && (
                <p>
                  {bill.cancelledAt ? 'Cancelled' : 'Void'}: {bill.voidReason}
                </p>
              )
            )}
            {bill.discountReason && <p>Discount: {bill.discountReason}</p>}
            {bill.reprintCount > 0 && <p>Reprinted {bill.reprintCount}×</p>}
            <div className="bill-view__actions">
              {bill.status === 'unpaid' && can('bills.settle') && (
                <button type="button" disabled={opening} onClick={() => void payNow()}>
                  <Wallet size={16} aria-hidden="true" /> {opening ? 'Opening…' : 'Pay now'}
                </button>
              )}
              {can('bills.reprint') && !isVoid && (
                <button type="button" className="secondary" disabled={busy} onClick={() => void reprint()}>
                  <Printer size={16} aria-hidden="true" /> Reprint
                </button>
              )}
              {!isVoid && !bill.cancelledAt && <WhatsAppBillButton bill={bill} />}
              {refundable > 0 && (can('bills.settle') || can('bills.refund')) && (
                <button type="button" className="secondary" onClick={() => setBox('refund')}>
                  <RotateCcw size={16} aria-hidden="true" /> Refund
                </button>
              )}
              {!isVoid && can('bills.settle') && (
                <button type="button" className="secondary" onClick={() => setBox('tip')}>
                  <HandCoins size={16} aria-hidden="true" /> Tip
                </button>
              )}
              {!isVoid && (
                <button type="button" className="secondary" onClick={() => setBox('feedback')}>
                  <MessageSquare size={16} aria-hidden="true" /> Feedback
                </button>
              )}
            </div>
            {note && (
              <p className="bill-view__note" role="status">
                {note}
              </p>
            )}
            {error && (
              <p className="error-text" role="alert">
                {error}
              </p>
            )}
          </div>
        </div>
      )}
      {bill && box === 'refund' && (
        <RefundDialog
          bill={bill}
          refundable={refundable}
          onClose={() => {
            // A refund whose outcome was not known may be on the bill now.
            setBox(null);
            reloadQuietly();
          }}
          onRefunded={(next) => {
            setBox(null);
            setBill(next);
            onChanged();
          }}
        />
      )}
      {bill && box === 'tip' && (
        <TipDialog
          bill={bill}
          onClose={() => setBox(null)}
          onSaved={() => {
            setBox(null);
            setNote('Tip saved.');
            // A bill that could not be read again says so rather than stand as current.
            loadBill(billId).then(setBill, (failure) => setError(errorText(failure)));
          }}
        />
      )}
      {bill && box === 'feedback' && (
        <FeedbackDialog
          bill={bill}
          onClose={() => setBox(null)}
          onSaved={() => {
            setBox(null);
            setNote('Thank you — feedback saved.');
          }}
        />
      )}
      {checkout && (
        <Suspense fallback={null}>
          <CheckoutPanel
            order={checkout}
            onClose={() => {
              setCheckout(null);
              reloadQuietly();
            }}
            onOrderChanged={() => {
              reloadQuietly();
              // The checkout goes on with the newer order, unless it closed meanwhile.
              loadOrder(checkout.id).then((next) => setCheckout((open) => (open ? next : open)), () => undefined);
            }}
            onSettled={() => {
              setCheckout(null);
              onChanged();
              onClose();
            }}
          />
        </Suspense>
      )}
      {pagePrint && <ReceiptPrintout bill={pagePrint} duplicate done={() => setPagePrint(null)} />}
    </Dialog>
  );
}

export default BillView;
