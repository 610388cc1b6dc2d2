import type { ReactNode } from 'react';
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { QrImage } from '../ui/QrImage';
import { formatMoney, percentFromBp } from '../ui/money';
import './receipt.css';

const ORDER_TYPES: Record<string, string> = { dine_in: 'Dine-in', takeaway: 'Takeaway', delivery: 'Delivery' };
const MINUS = '\u2212';

const plainMoney = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const plain = (minor: number) => plainMoney.format(minor / 100);
const when = new Intl.DateTimeFormat('en-IN', { day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' });

function dateTime(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : when.format(d);
}

function Row({ left, right, className }: { left: ReactNode; right: ReactNode; className?: string }) {
  return (
    <div className={`receipt__row${className ? ` ${className}` : ''}`}>
      <span>{left}</span>
      <span>{right}</span>
    </div>
  );
}

/** The bill laid out as a receipt; an unpaid one carries the UPI QR when a request is given. */
export function Receipt({ bill, duplicate = false, upi = null }: { bill: Bill; duplicate?: boolean; upi?: UpiRequest | null }) {
  const head = bill.receipt ?? { restaurantName: '', footer: '' };
  const prefix = bill.status === 'void' ? (bill.cancelledAt ? 'CANCELLED — ' : 'VOID — ') : '';
  const payments = bill.payments.filter((p) => p.kind === 'payment');
  const refunds = bill.payments.filter((p) => p.kind === 'refund');
  const change = payments.reduce((sum, p) => sum + (p.tenderedMinor !== null && p.tenderedMinor !== undefined ? p.tenderedMinor - p.amountMinor : 0), 0);
  const place = `${ORDER_TYPES[bill.orderType] ?? bill.orderType}${bill.tableName ? ` · ${bill.tableName}` : ''}`;

  return (
    <div className="receipt" aria-label={`Receipt ${bill.invoiceNumber}`}>
      <div className="receipt__head">
        <div className="receipt__name">{head.restaurantName}</div>
        {head.address && <div>{head.address}</div>}
        {head.phone && <div>Ph: {head.phone}</div>}
        {head.gstin && <div>GSTIN: {head.gstin}</div>}
        <div className="receipt__title">
          {prefix}TAX INVOICE{duplicate ? ' (DUPLICATE)' : ''}
        </div>
      </div>
      {bill.billNo !== null && bill.billNo !== undefined && <div className="receipt__bold">Bill No. {bill.billNo}</div>}
      <div>Bill: {bill.invoiceNumber}</div>
      <Row left={dateTime(bill.createdAt)} right={place} />
      <Row left={`Order #${bill.orderNumber}`} right={`Cashier: ${bill.createdByName}`} />
      {bill.platformRef && <div className="receipt__bold">{bill.platformRef}</div>}
      {bill.mergedFrom && bill.mergedFrom.length > 0 && (
        <div>Merged: {bill.mergedFrom.map((m) => `${m.tableName ?? ''} (${m.invoiceNumber})`).join(', ')}</div>
      )}
      {bill.priceTypeName && <div>Rate: {bill.priceTypeName}</div>}
      {bill.customerName && (
        <div>
          {bill.customerName}
          {bill.customerPhone ? ` · ${bill.customerPhone}` : ''}
        </div>
      )}
      <hr className="receipt__rule" />
      <table className="receipt__items">
        <thead>
          <tr>
            <th>Item</th>
            <th>Qty</th>
            <th>Rate</th>
            <th>Amt</th>
          </tr>
        </thead>
        <tbody>
          {bill.lines.map((l, i) => (
            <tr key={i}>
              <td>
                {l.itemName}
                {l.variantName ? ` (${l.variantName})` : ''}
                {l.modifiers.length > 0 && <div className="receipt__small">+ {l.modifiers.join(', ')}</div>}
              </td>
              <td>{l.quantity}</td>
              <td>{plain(l.unitPriceMinor)}</td>
              <td>{plain(l.lineTotalMinor)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <hr className="receipt__rule" />
      <Row left="Subtotal" right={formatMoney(bill.subtotalMinor)} />
      {bill.discountMinor > 0 && (
        <Row left={`Discount${bill.voucherCode ? ` (${bill.voucherCode})` : ''}`} right={`${MINUS}${formatMoney(bill.discountMinor)}`} />
      )}
      {bill.serviceChargeMinor > 0 && <Row left="Service charge" right={formatMoney(bill.serviceChargeMinor)} />}
      {(bill.taxLines ?? [])
        .filter((t) => t.cgstMinor + t.sgstMinor > 0)
        .flatMap((t) => [
          <Row key={`c${t.rateBp}`} left={`CGST @ ${percentFromBp(t.rateBp / 2)}`} right={formatMoney(t.cgstMinor)} />,
          <Row key={`s${t.rateBp}`} left={`SGST @ ${percentFromBp(t.rateBp / 2)}`} right={formatMoney(t.sgstMinor)} />,
        ])}
      {bill.pricesIncludeTax && <div className="receipt__small">Prices include GST.</div>}
      {bill.roundOffMinor !== 0 && (
        <Row left="Round off" right={bill.roundOffMinor < 0 ? `${MINUS}${formatMoney(-bill.roundOffMinor)}` : formatMoney(bill.roundOffMinor)} />
      )}
      <Row left="TOTAL" right={formatMoney(bill.totalMinor)} className="receipt__total" />
      {bill.payments.length > 0 && <hr className="receipt__rule" />}
      {payments.map((p) => (
        <Row key={p.id} left={`${p.methodName}${p.reference ? ` (${p.reference})` : ''}`} right={formatMoney(p.tenderedMinor ?? p.amountMinor)} />
      ))}
      {change > 0 && <Row left="Change" right={formatMoney(change)} />}
      {refunds.map((p) => (
        <Row key={p.id} left={`Refund (${p.methodName})`} right={`${MINUS}${formatMoney(p.amountMinor)}`} />
      ))}
      {bill.status === 'unpaid' && bill.paidMinor === 0 && <div className="receipt__center receipt__small">Not paid yet</div>}
      {upi && bill.status === 'unpaid' && (
        <div className="receipt__upi">
          <div>Scan this QR code to pay with any UPI app:</div>
          <QrImage svg={upi.qrSvg} label="UPI QR code" className="receipt__qr" />
          <div>
            <b>{formatMoney(upi.amountMinor)}</b>
            {upi.provider ? ' via ' : ' to '}
            {upi.vpa}
          </div>
          <div className="receipt__small">Ref {upi.reference}</div>
        </div>
      )}
      <hr className="receipt__rule" />
      <div className="receipt__center">{head.footer}</div>
    </div>
  );
}
