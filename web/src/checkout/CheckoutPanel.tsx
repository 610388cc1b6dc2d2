import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { apiObject, errorText } from '../api/client';
import { useSession } from '../api/session';
import type { Bill, BillingConfig } from '../api/contract/bills';
import type { Menu } from '../api/contract/menu';
import type { Order } from '../api/contract/orders';
import type { GatewayOption, UpiRequest } from '../api/contract/upi';
import { loadBill, loadBilling } from '../bills/api';
import { printPress, sentNote } from '../printing/chain';
import { Receipt } from '../printing/Receipt';
import { ReceiptPrintout } from '../printing/ReceiptPrintout';
import { useShift } from '../shifts/ShiftContext';
import { Dialog } from '../ui/Dialog';
import './checkout.css';
import { serviceEstimate, type ServiceEstimate } from './estimate';
import { LostPaymentBox, useLostPaymentEnd } from './LostPaymentBox';
import { forgetLearned } from './lostPayments';
import type { PaymentsAt } from './paymentAnswer';
import { whoOf } from '../owed/entries';
import { checkoutOpened } from '../owed/openHere';
import { useMoneyHold } from '../owed/holds';
import { noteQr } from '../owed/qrEntries';
import { askForQr } from '../owed/newQrs';
import { heldItems } from './makeBill';
import { MakeBillForm } from './MakeBillForm';
import { MergedBillGate } from './MergedBillGate';
import { PaymentForm } from './PaymentForm';
import { printBillFlow } from './printFlow';
import { receiptQr } from './receiptQr';
import { billPrinter, NO_PRINTER_FOR_KOT } from './printing';
import { ClosedBillPanel, SettledPanel } from './SettledPanel';
import { checkoutTitle, paidElsewhereText } from './settled';
import type { Preferred } from './tender';
import { StaleQrWarning } from './StaleQrWarning';
import { cancelUpi, loadGateways, loadUpiRequest, loadUpiSettings } from './upiApi';
import { useStaleQr } from './useStaleQr';


export const GATEWAY_REFRESH_MS = 20_000;
export const NOTE_MS = 4000;

export interface CheckoutPanelProps {
  order: Order;
  onClose: () => void;
  /** The caller loads the order again. */
  onOrderChanged: () => void;
  /** The bill is settled: the caller closes the dialog and leaves the order. */
  onSettled: () => void;
}

/** How a delivery order wants to be paid; other orders have no preference. */
function preferredOf(order: Order): Preferred {
  if (order.orderType !== 'delivery' || order.platformId) return null;
  if (order.deliveryPayment === 'credit' || order.deliveryPayment === 'rider') return order.deliveryPayment;
  return order.customerCredit ? 'credit' : 'rider';
}

/** The checkout: the order becomes a bill, shown as a receipt, paid and settled. */
export function CheckoutPanel({ order, onClose, onOrderChanged, onSettled }: CheckoutPanelProps) {
  const billId = order.bill?.id ?? null;
  const { refresh: refreshShift } = useShift();
  // The shift may have been opened or closed elsewhere since it was loaded, or its first load failed.
  useEffect(() => refreshShift(), [refreshShift]);
  const [config, setConfig] = useState<BillingConfig | null>(null);
  const [bill, setBill] = useState<Bill | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  /** The receipt being printed in the page (no bill printer), with its QR. */
  const [pagePrint, setPagePrint] = useState<{ upi: UpiRequest | null } | null>(null);
  const [upiQr, setUpiQr] = useState(false);
  const [gateways, setGateways] = useState<GatewayOption[]>([]);
  const [qrRequest, setQrRequest] = useState<UpiRequest | null>(null);
  /** The bill's payments as they stood when the main PC refused a payment pressed here. */
  const [refusedAt, setRefusedAt] = useState<(PaymentsAt & { id: string }) | null>(null);
  const [estimate, setEstimate] = useState<ServiceEstimate | null>(null);
  const [slot, setSlot] = useState<HTMLDivElement | null>(null);
  const shownId = bill?.id ?? null;
  const shownIdRef = useRef(shownId);
  const orderRef = useRef(order);
  useEffect(() => {
    shownIdRef.current = shownId;
    orderRef.current = order;
  });

  // Opening, and again whenever the order's bill changes; late answers are dropped.
  useEffect(() => {
    let current = true;
    loadUpiSettings().then(
      (s) => current && setUpiQr(s.enabled === true && typeof s.vpa === 'string' && s.vpa !== ''),
      () => current && setUpiQr(false),
    );
    const gatewaysNow = () =>
      loadGateways(billId).then(
        (list) => current && setGateways(list),
        () => current && setGateways([]),
      );
    void gatewaysNow();
    const timer = setInterval(() => void gatewaysNow(), GATEWAY_REFRESH_MS);
    loadBilling().then(
      (c) => current && setConfig(c),
      (failure) => current && setError(errorText(failure)),
    );
    if (billId && shownIdRef.current !== billId) {
      loadBill(billId).then(
        (b) => current && setBill(b),
        (failure) => current && setError(errorText(failure)),
      );
    }
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [billId]);

  // The order reloads on its change notices: the bill may have changed with it
  // (paid or voided on another station), and a paid bill shows settled at once.
  const version = order.version;
  const seenVersion = useRef(version);
  useEffect(() => {
    if (seenVersion.current === version) return;
    seenVersion.current = version;
    const id = shownIdRef.current;
    // The bill shown is still the order's, or the order has none now: taken back or voided at another till,
    // which the bill read again says at once (it takes no payment). A new bill of the order loads above.
    if (!id || (billId !== null && id !== billId)) return;
    let current = true;
    loadBill(id).then(
      (b) => current && shownIdRef.current === b.id && setBill(b),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [version, billId]);

  const { user } = useSession();
  const me = useMemo(() => whoOf(user), [user]);
  // A QR made before a part payment asks too much: every screen showing it gets one for what is left,
  // and one whose cancel failed is said and tried again until it is gone. While the station takes no
  // money on the bill (a payment of it not known, or its record not readable), no new QR is made.
  const holdQr = useMoneyHold(shownId) !== null;
  // A QR for the whole due, asked for here: kept in the station's record before it goes out, and live
  // only while the record keeps it as this station's own.
  const billRef = useRef(bill);
  useEffect(() => {
    billRef.current = bill;
  });
  const makeQr = useCallback(
    async (id: string, dueMinor?: number) => {
      const shown = billRef.current?.id === id ? billRef.current : null;
      const invoiceNumber = shown?.invoiceNumber ?? '';
      const place = shown ? (shown.tableName ?? `#${shown.orderNumber}`) : '';
      return askForQr({ billId: id, invoiceNumber, place, body: {}, amountMinor: dueMinor ?? shown?.dueMinor ?? 0, by: me });
    },
    [me],
  );
  const staleCalls = useMemo(() => ({ load: loadUpiRequest, cancel: cancelUpi, make: holdQr ? undefined : makeQr }), [holdQr, makeQr]);
  const { live: staleQr, retry: retryStaleQr } = useStaleQr(bill, staleCalls);
  // Past this checkout the station's record keeps the QRs made, shown or printed here from asking what nobody records.
  useEffect(() => {
    if (!shownId) return;
    const closed = checkoutOpened(shownId);
    return () => {
      closed();
      // What became of a kept payment was said here: it is not said again over the screens (a refusal waits for its Seen).
      forgetLearned(shownId);
    };
  }, [shownId]);
  const upiChange = useCallback(
    (request: UpiRequest | null) => {
      setQrRequest(request);
      if (request && !request.provider) noteQr(request, me);
    },
    [me],
  );

  // The service estimate follows the shown bill.
  useEffect(() => {
    if (!shownId) return;
    let current = true;
    apiObject<Menu>('GET', '/api/v1/menu').then(
      (menu) => current && setEstimate(serviceEstimate(orderRef.current, menu)),
      () => current && setEstimate(null),
    );
    return () => {
      current = false;
    };
  }, [shownId]);

  useEffect(() => {
    if (!note) return;
    const timer = setTimeout(() => setNote(null), NOTE_MS);
    return () => clearTimeout(timer);
  }, [note]);

  const close = () => (bill?.status === 'paid' ? onSettled() : onClose());

  const show = useCallback(
    (next: Bill) => {
      setRefusedAt(null);
      setBill(next);
      if (next.status === 'paid') {
        onOrderChanged();
        return;
      }
      // Another till's payment may have come in while this answer was on its way (or being noted on disk), and
      // its change notice already read: the bill is read once more, so what the main PC holds now is shown.
      loadBill(next.id).then(
        (b) => shownIdRef.current === b.id && setBill(b),
        () => undefined,
      );
    },
    [onOrderChanged],
  );

  // A payment sent here without an answer: its outcome, once the same request sent again tells it.
  useLostPaymentEnd(shownId, { show, refused: setRefusedAt, noShift: refreshShift });
  const refused = (before: (PaymentsAt & { id: string }) | null) => {
    setRefusedAt(before);
    // A new press: what became of the last kept payment has been seen (a refusal waits for its Seen).
    if (before === null && shownId) forgetLearned(shownId);
    // Refused: the bill is read again, so one taken back, voided or paid elsewhere shows as it is, with no Pay.
    if (before !== null) {
      loadBill(before.id).then(
        (b) => shownIdRef.current === b.id && b.status !== 'unpaid' && setBill(b),
        () => undefined,
      );
    }
  };

  const reloadAfterQr = () => {
    if (!bill) return;
    loadBill(bill.id).then(show, (failure) => setError(errorText(failure)));
  };

  const printBill = async () => {
    if (!bill) return;
    const press = await printPress('bill', bill.id);
    if (!press) return;
    setNote(null);
    setError(null);
    setPagePrint(null);
    try {
      const result = await printBillFlow({
        bill,
        // While a payment of the bill is not known, the bill carries no QR: what is due is not known either.
        upiQr: upiQr && !holdQr,
        open: holdQr ? null : qrRequest,
        printer: billPrinter,
        loadUpi: loadUpiRequest,
        newUpi: makeQr,
        reprint: press === 'again',
      });
      // A printed bill's QR is the station's to watch.
      noteQr(result.upi, me);
      if (result.printed) setNote(sentNote('Bill', result.place));
      else setPagePrint({ upi: result.upi });
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const printKot = async () => {
    if (!bill || !(await printPress('kot', bill.id))) return;
    setNote(null);
    setError(null);
    try {
      const place = await billPrinter.printKot(bill.id);
      if (place) setNote(sentNote('KOT', place));
      else setError(NO_PRINTER_FOR_KOT);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  let body;
  if (!config) {
    body = error ? null : <p role="status">Loading…</p>;
  } else if (!bill && billId) {
    body = error ? null : <p role="status">Loading…</p>;
  } else if (!bill) {
    body = (
      // A table merged with others is never billed alone here.
      <MergedBillGate order={order} onClose={onClose}>
        <MakeBillForm
          order={order}
          confirm={heldItems(order).length > 0}
          onCancel={onClose}
          onMade={(made) => {
            setBill(made);
            onOrderChanged();
          }}
        />
      </MergedBillGate>
    );
  } else {
    body = (
      <div className="checkout__columns">
        <div className="checkout__receipt">
          {/* A QR asking more than is due (one the customer says they paid included) stays off the receipt, as does any while a payment is not known. */}
          <Receipt bill={bill} upi={holdQr ? null : receiptQr(bill, qrRequest)} />
          <div className="checkout__slot" ref={setSlot} />
        </div>
        <div className="checkout__side">
          {staleQr && <StaleQrWarning live={staleQr} onRetry={() => void retryStaleQr()} />}
          {bill.status === 'unpaid' ? (
            <PaymentForm
              key={bill.id}
              bill={bill}
              config={config}
              creditAllowed={order.customerId !== null && order.customerId !== undefined}
              customerId={order.customerId ?? null}
              riderAllowed={order.orderType === 'delivery' && !!order.deliveryPersonId}
              preferred={preferredOf(order)}
              upiQr={upiQr}
              gateways={gateways}
              estimate={estimate}
              discountSlot={slot}
              onPaid={show}
              onRefused={refused}
              onAdjusted={(next) => {
                setBill(next);
                onOrderChanged();
              }}
              onUpiPaid={reloadAfterQr}
              onUpiChange={upiChange}
              onUpiStale={() => staleQr === null && void retryStaleQr()}
              onVoided={() => {
                onOrderChanged();
                onClose();
              }}
              onItemsReopened={() => {
                onOrderChanged();
                onClose();
              }}
              onPrint={() => void printBill()}
              onPrintKot={() => void printKot()}
            />
          ) : bill.status === 'paid' ? (
            <SettledPanel
              bill={bill}
              config={config}
              // A payment refused here, then the bill paid: it was paid at another till.
              note={refusedAt?.id === bill.id ? paidElsewhereText(refusedAt, bill) : null}
              onPrint={() => void printBill()}
              onDone={onSettled}
            />
          ) : (
            <ClosedBillPanel bill={bill} onDone={onClose} />
          )}
        </div>
      </div>
    );
  }

  return (
    <Dialog title={checkoutTitle(bill, order.orderNumber)} onClose={close} wide className="checkout">
      {error && <p className="error-text checkout__error">{error}</p>}
      {note && (
        <p className="checkout__note" role="status">
          {note}
        </p>
      )}
      {bill && <LostPaymentBox billId={bill.id} />}
      {body}
      {pagePrint && bill && <ReceiptPrintout bill={bill} upi={receiptQr(bill, pagePrint.upi)} done={() => setPagePrint(null)} />}
    </Dialog>
  );
}

export default CheckoutPanel;
