import { useEffect, useState } from 'react';
import { apiObject, errorText, pathPart } from '../api/client';
import type { Order } from '../api/contract/orders';
import { formatMoney, percentFromBp } from '../ui/money';
import { dishName, dishQuantity, dishAmount, type Dish } from './lines';

/** What the Billing sub-tab reads of a bill. */
export interface BillDetails {
  id: string;
  invoiceNumber: string;
  totalMinor: number;
  paidMinor: number;
  status: string;
  discountMinor: number;
  voucherCode: string | null;
  serviceChargeMinor: number;
  taxLines?: { rateBp: number; cgstMinor: number; sgstMinor: number }[];
  pricesIncludeTax?: boolean;
  roundOffMinor?: number;
}

type Loaded = { stamp: string; bill: BillDetails } | { stamp: string; failed: string };

/** Short dish rows and the bill details of an order; the bill is fetched only while shown. */
export function BillingTab({ order, dishes }: { order: Order | null; dishes: Dish[] }) {
  const bill = order?.bill ?? null;
  const stamp = bill ? `${bill.id}:${bill.totalMinor}:${bill.paidMinor}:${bill.status}` : '';
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [retry, setRetry] = useState(0);

  useEffect(() => {
    if (!bill) return;
    let current = true;
    apiObject<BillDetails>('GET', `/api/v1/bills/${pathPart(bill.id)}`).then(
      (details) => current && setLoaded({ stamp, bill: details }),
      (failure) => current && setLoaded({ stamp, failed: errorText(failure) }),
    );
    return () => {
      current = false;
    };
    // The stamp names the bill and the parts of it that change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stamp, retry]);

  if (!order) {
    return (
      <div className="panel-empty">
        <strong>No bill</strong>
        <span>Select a table with an order to see its bill</span>
      </div>
    );
  }
  const shown = loaded && loaded.stamp === stamp ? loaded : null;
  const details = shown && 'bill' in shown ? shown.bill : null;

  return (
    <div className="billing">
      <ul className="billing__items" aria-label="Items of the order">
        {dishes.length === 0 && <li className="muted">Nothing on the order yet.</li>}
        {dishes.map((dish) => (
          <li key={dish.head.id} className="dish-row dish-row--short">
            <span className="dish-row__name">
              {dishName(dish.head)}
              {dish.head.modifiers.length > 0 && <small> · {dish.head.modifiers.map((m) => m.name).join(', ')}</small>}
            </span>
            <span className="dish-row__qty">{dishQuantity(dish)}</span>
            <span className="dish-row__amount">{formatMoney(dishAmount(dish))}</span>
          </li>
        ))}
      </ul>
      <dl className="billing__details" aria-label="Bill details">
        <Row label="Subtotal" value={formatMoney(order.subtotalMinor)} />
        {!bill && <Row label="GST" value="Added when the bill is made" />}
        {bill && !details && !(shown && 'failed' in shown) && <Row label="GST" value="Loading…" />}
        {bill && shown && 'failed' in shown && (
          <div className="billing__failed" role="alert">
            <span>{shown.failed}</span>
            <button type="button" className="secondary" onClick={() => setRetry((n) => n + 1)}>
              Try again
            </button>
          </div>
        )}
        {details && <TaxRows bill={details} />}
        <Row
          strong
          label="Bill"
          value={bill ? `${bill.invoiceNumber} · ${formatMoney(bill.totalMinor)}` : 'Not made yet'}
        />
        {bill && <Row label="Paid" value={formatMoney(bill.paidMinor)} />}
        {bill && <Row label="Status" value={bill.status === 'paid' ? 'Paid' : 'Payment pending'} />}
      </dl>
    </div>
  );
}

function TaxRows({ bill }: { bill: BillDetails }) {
  return (
    <>
      {bill.discountMinor > 0 && (
        <Row label={bill.voucherCode ? `Discount (${bill.voucherCode})` : 'Discount'} value={`−${formatMoney(bill.discountMinor)}`} />
      )}
      {bill.serviceChargeMinor > 0 && <Row label="Service charge" value={formatMoney(bill.serviceChargeMinor)} />}
      {(bill.taxLines ?? [])
        .filter((t) => t.cgstMinor + t.sgstMinor > 0)
        .map((t, i) => (
          <div key={i} className="billing__tax">
            <Row label={`CGST @ ${percentFromBp(t.rateBp / 2)}`} value={formatMoney(t.cgstMinor)} />
            <Row label={`SGST @ ${percentFromBp(t.rateBp / 2)}`} value={formatMoney(t.sgstMinor)} />
          </div>
        ))}
      {bill.pricesIncludeTax && <Row label="GST" value="Prices include GST" />}
      {(bill.roundOffMinor ?? 0) !== 0 && <Row label="Round off" value={formatMoney(bill.roundOffMinor!)} />}
    </>
  );
}

function Row({ label, value, strong = false }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={strong ? 'billing__row billing__row--strong' : 'billing__row'}>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

