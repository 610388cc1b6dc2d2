import { CircleAlert } from 'lucide-react';
import type { GuestOrderLine } from '../api/contract/qr';
import { formatMoney } from '../ui/money';
import './guestOrder.css';

/** The lines of a guest's order, as typed outside: text only. */
export function GuestLines({ items }: { items: GuestOrderLine[] }) {
  return (
    <ul className="guest-lines">
      {items.map((l, i) => (
        <li key={`${l.itemId}-${i}`}>
          <span>
            <b>{l.quantity} ×</b> {l.name}
            {l.variantName ? ` (${l.variantName})` : ''}
            {l.options.length > 0 ? ` + ${l.options.join(', ')}` : ''}
            {l.notes ? ` — ${l.notes}` : ''}
          </span>
          <span className="guest-lines__amount">{formatMoney(l.amountMinor)}</span>
        </li>
      ))}
    </ul>
  );
}

/** Money lines of an order: label and amount, the last one the total. */
export function MoneyLines({ rows }: { rows: [string, number][] }) {
  return (
    <dl className="money-lines">
      {rows.map(([label, amount], i) => (
        <div key={label} className={i === rows.length - 1 ? 'money-lines__total' : undefined}>
          <dt>{label}</dt>
          <dd>{formatMoney(amount)}</dd>
        </div>
      ))}
    </dl>
  );
}

/** A warning for staff, from outside: text only. */
export function AttentionBox({ text }: { text: string }) {
  return (
    <p className="attention" role="note">
      <CircleAlert size={18} aria-hidden="true" />
      <span>{text}</span>
    </p>
  );
}
