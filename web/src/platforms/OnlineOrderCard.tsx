import { BellRing, CircleAlert, Clock, FlaskConical } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import type { OnlineOrder, OnlineOrderAction } from '../api/contract/onlineOrders';
import { useSession } from '../api/session';
import { CancelDialog } from '../orders/CancelDialog';
import { bookingTime } from '../tables/times';
import { formatMoney } from '../ui/money';
import { acceptOnlineOrder, cancelOnlineOrder, rejectOnlineOrder, retryOnlineOrder, stepOnlineOrder } from './api';
import { countdown, endingText, isEnded, platformColour, platformLabel, PREP_MINUTES, statusLabel, statusTone, STEPS, syncLine, totalLabel } from './platformText';
import { RejectOnlineOrderDialog } from './RejectOnlineOrderDialog';

const money = (minor: number | null) => (minor === null ? '—' : formatMoney(minor));

function MoneyRows({ order }: { order: OnlineOrder }) {
  const c = order.charges;
  const rows: [string, string][] = [
    ['Items', money(c.subtotalMinor)],
    ['Tax', money(c.taxMinor)],
    ...(c.discountMinor !== 0 ? ([['Discount', `−${money(c.discountMinor)}`]] as [string, string][]) : []),
    ['Packaging', money(c.packagingMinor)],
    ['Delivery', money(c.deliveryFeeMinor)],
    [totalLabel(c.paymentMode), money(c.totalMinor)],
    ...(c.commissionMinor !== null ? ([['Commission', money(c.commissionMinor)]] as [string, string][]) : []),
    ...(c.chargesMinor !== null ? ([['Other charges', money(c.chargesMinor)]] as [string, string][]) : []),
    ...(c.netPayoutMinor !== null ? ([[`Payout${order.settlementRef ? ` (${order.settlementRef})` : ''}`, money(c.netPayoutMinor)]] as [string, string][]) : []),
  ];
  return (
    <dl className="money-lines online-card__money">
      {rows.map(([label, amount]) => (
        <div key={label} className={label.startsWith('Total') ? 'money-lines__total' : undefined}>
          <dt>{label}</dt>
          <dd>{amount}</dd>
        </div>
      ))}
    </dl>
  );
}

/** One Swiggy or Zomato order: what was ordered, where it stands, and what may be done now. */
export function OnlineOrderCard({
  order,
  now,
  canAct,
  onChanged,
  onOpenOrder,
  onFailed,
}: {
  order: OnlineOrder;
  now: Date;
  canAct: boolean;
  onChanged: () => void;
  onOpenOrder?: (orderId: string) => void;
  /** A press that failed (null: one that went through since), kept by the panel past this card. */
  onFailed?: (order: OnlineOrder, failure: string | null) => void;
}) {
  const { can } = useSession();
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [prep, setPrep] = useState(20);
  const [dialog, setDialog] = useState<'reject' | 'cancel' | null>(null);

  const label = platformLabel(order.platform);
  const offers = (action: OnlineOrderAction) => canAct && order.actions.includes(action);
  const isNew = order.status === 'new';
  const left = countdown(order, now);
  const ending = endingText(order);
  const sync = syncLine(order.platform, order.sync);
  const c = order.charges;
  const showMoney = isNew || c.commissionMinor !== null || c.netPayoutMinor !== null;

  const run = async (call: () => Promise<unknown>) => {
    setRunning(true);
    setError(null);
    try {
      await call();
      onFailed?.(order, null);
      onChanged();
    } catch (failure) {
      setError(errorText(failure));
      onFailed?.(order, errorText(failure));
      // The order may have left the open list meanwhile (decided at another till): the panel says it then.
      onChanged();
    } finally {
      setRunning(false);
    }
  };

  // A reject or cancel from its dialog: the dialog says a failure while the card stands; the panel keeps it past the card.
  const decided = async (call: () => Promise<unknown>) => {
    try {
      await call();
    } catch (failure) {
      onFailed?.(order, errorText(failure));
      onChanged();
      throw failure;
    }
    onFailed?.(order, null);
    setDialog(null);
    onChanged();
  };

  const className = ['online-card', isNew ? 'online-card--new' : '', isEnded(order.status) ? 'online-card--ended' : ''].filter(Boolean).join(' ');
  return (
    <article className={className} style={{ borderLeftColor: platformColour(order.platform) }} aria-label={`${label} order ${order.displayNo}`}>
      <header className="online-card__head">
        <span className="online-card__badge" style={{ background: platformColour(order.platform) }}>
          {label}
        </span>
        <b>#{order.displayNo}</b>
        <small className="online-card__platform-id">{order.platformOrderId}</small>
        {order.isTest && <span className="online-card__test">TEST ORDER</span>}
        <span className={`online-pill online-pill--${statusTone(order.status)}`}>{statusLabel(order.status)}</span>
        <span className="online-card__time">
          <Clock size={14} aria-hidden="true" /> {bookingTime(order.placedAt)}
          {left && ` · ${left}`}
        </span>
      </header>
      {!isNew && order.orderId && onOpenOrder && (
        <button type="button" className="link-button" onClick={() => onOpenOrder(order.orderId!)}>
          Open order{order.orderNumber !== null ? ` #${order.orderNumber}` : ''}
        </button>
      )}
      {isNew && (
        <>
          <ul className="guest-lines">
            {order.lines.map((l, i) => (
              <li key={`${l.platformItemId}-${i}`}>
                <span>
                  <b>{l.quantity} ×</b> {l.name}
                  {l.variantName ? ` (${l.variantName})` : ''}
                  {l.addons.length > 0 ? ` + ${l.addons.map((a) => `${a.name} ${formatMoney(a.priceMinor)}`).join(', ')}` : ''}
                  {l.notes ? ` — ${l.notes}` : ''}
                </span>
                <span className="guest-lines__amount">{formatMoney(l.unitPriceMinor * l.quantity)}</span>
              </li>
            ))}
          </ul>
          {order.instructions && (
            <p className="guest-note">
              <b>Customer note:</b> {order.instructions}
            </p>
          )}
          <p className="guest-meta">
            {order.customerName || 'Customer'}
            {order.deliveryAddress ? ` · ${order.deliveryAddress}` : ''}
            {order.riderName ? ` · Rider: ${order.riderName}` : ''}
            {order.orderNumber !== null ? ` · Kitchen order #${order.orderNumber}` : ''}
          </p>
        </>
      )}
      {showMoney && <MoneyRows order={order} />}
      {ending && <p className="online-card__ending">{ending}</p>}
      {order.unmapped.length > 0 && (
        <p className="attention" role="note">
          <CircleAlert size={18} aria-hidden="true" />
          <span>
            Not matched to your menu yet: {order.unmapped.join(', ')}. An administrator matches them in Settings → Online ordering → Menu on platforms; then this order can be
            accepted.
          </span>
        </p>
      )}
      {sync && (
        <p className={sync.alarm ? 'error-text' : 'online-card__sync'} role={sync.alarm ? 'alert' : 'status'}>
          {sync.text}
          {canAct && sync.refused && (
            <button type="button" className="link-button" disabled={running} onClick={() => void run(() => retryOnlineOrder(order.id))}>
              Try again
            </button>
          )}
        </p>
      )}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      {canAct && order.actions.length > 0 && (
        <div className="online-card__actions">
          {offers('accept') && (
            <>
              <label className="online-card__prep">
                Ready in{' '}
                <select aria-label="Preparation time" value={prep} disabled={running} onChange={(e) => setPrep(Number(e.target.value))}>
                  {PREP_MINUTES.map((m) => (
                    <option key={m} value={m}>
                      {m} min
                    </option>
                  ))}
                </select>
              </label>
              <button type="button" disabled={running || order.unmapped.length > 0} onClick={() => void run(() => acceptOnlineOrder(order.id, prep))}>
                <BellRing size={16} aria-hidden="true" /> Accept
              </button>
            </>
          )}
          {offers('reject') && (
            <button type="button" className="secondary" disabled={running} onClick={() => setDialog('reject')}>
              Reject
            </button>
          )}
          {STEPS.filter(([action]) => offers(action)).map(([action, text]) => (
            <button key={action} type="button" className="secondary" disabled={running} onClick={() => void run(() => stepOnlineOrder(order.id, action))}>
              {text}
            </button>
          ))}
          {offers('cancel') && (
            <button type="button" className="link-button online-card__cancel" disabled={running} onClick={() => setDialog('cancel')}>
              Cancel order
            </button>
          )}
        </div>
      )}
      {order.isTest && isNew && (
        <p className="online-card__sandbox">
          <FlaskConical size={14} aria-hidden="true" /> A simulated order from the sandbox: nothing real was ordered.
        </p>
      )}
      {dialog === 'reject' && (
        <RejectOnlineOrderDialog
          title={`Reject ${label} order #${order.displayNo}`}
          confirm="Reject order"
          onClose={() => setDialog(null)}
          onConfirm={(reason) => decided(() => rejectOnlineOrder(order.id, reason))}
        />
      )}
      {dialog === 'cancel' && (
        <CancelDialog
          title={`Cancel ${label} order #${order.displayNo}`}
          sent
          canCancel={can('orders.cancel')}
          busy={running}
          onClose={() => setDialog(null)}
          onConfirm={(reason, approvalToken) => decided(() => cancelOnlineOrder(order.id, reason, approvalToken))}
        />
      )}
    </article>
  );
}
