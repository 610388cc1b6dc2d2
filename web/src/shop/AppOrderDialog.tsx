import { BellRing } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { ShopOrder } from '../api/contract/shop';
import { useSession } from '../api/session';
import { DeliveryFacts } from '../delivery/DeliveryFacts';
import { AttentionBox, GuestLines, MoneyLines } from '../online/GuestLines';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { formatMoney } from '../ui/money';
import { acceptShopOrder, rejectShopOrder } from './api';
import { tellLater } from './laterOutcomes';
import { RejectAppOrderDialog } from './RejectAppOrderDialog';
import { isWebOrder, paidOnline, sectionOf, totalLabel } from './shopText';
import { useDeliveryPersons, type PersonsState } from './useDeliveryPersons';

/** The first entry of the delivery-person choice. */
function firstEntry(state: PersonsState): string {
  if (state.status === 'loading') return 'Loading…';
  if (state.status === 'failed') return 'Could not load the delivery persons';
  return state.persons.length === 0 ? 'No delivery person set up' : 'Choose the delivery person…';
}

/** A waiting Food Delivery App (or QR web) order: check it, then accept it for the kitchen or reject it. */
export function AppOrderDialog({ order, onClose, onChanged }: { order: ShopOrder; onClose: () => void; onChanged: () => void }) {
  const { can } = useSession();
  const manage = can('online_orders.manage');
  const delivery = sectionOf(order) === 'delivery';
  const { state: persons, retry } = useDeliveryPersons(delivery);
  const [personId, setPersonId] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [rejecting, setRejecting] = useState(false);

  const personChosen = !delivery || (persons.status === 'ready' && (persons.persons.length === 0 || personId !== ''));
  const canAccept = manage && !running && personChosen;

  // The list may drop this order (decided at another till) before the answer comes: what the
  // press ended as is then shown by AppOrderOutcomes instead of this dialog.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const title = isWebOrder(order) ? `QR order #${order.number}` : `Food Delivery App order #${order.number}`;

  const run = async (call: () => Promise<unknown>) => {
    setRunning(true);
    setError(null);
    try {
      await call();
      if (shown.current) onChanged();
    } catch (failure) {
      if (!shown.current) {
        tellLater(title, errorText(failure));
        return;
      }
      setError(errorText(failure));
      setRunning(false);
    }
  };
  const accept = () => {
    const person = delivery && persons.status === 'ready' ? persons.persons.find((p) => p.id === personId) : undefined;
    void run(() => acceptShopOrder(order, person ? { id: person.id, name: person.name } : null));
  };

  const money: [string, number][] = [
    ['Items', order.subtotalMinor],
    ['Tax', order.taxMinor],
    ...(order.deliveryFeeMinor > 0 ? ([['Delivery charge', order.deliveryFeeMinor]] as [string, number][]) : []),
    [totalLabel(order), order.totalMinor],
  ];

  return (
    <Dialog title={title} onClose={onClose}>
      <p className="guest-meta">
        <b>{delivery ? 'Delivery' : 'Pickup'}</b> · {order.customerName} · {order.customerPhone}
      </p>
      {delivery && <p className="guest-meta">{order.address}</p>}
      {delivery && order.delivery && <DeliveryFacts details={order.delivery} />}
      <GuestLines items={order.items} />
      {order.notes && (
        <p className="guest-note">
          <b>Customer note:</b> {order.notes}
        </p>
      )}
      <MoneyLines rows={money} />
      {paidOnline(order) && (
        <p className="paid-box" role="status">
          <b>PAID ONLINE</b> {formatMoney(order.advance!.amountMinor)} with {order.advance!.providerLabel}. Do not collect it again: it goes on the bill when you make it.
        </p>
      )}
      {order.attention && <AttentionBox text={order.attention} />}
      {delivery && manage && (
        <Field id="app-person" label="Delivery person">
          <select id="app-person" value={personId} disabled={persons.status !== 'ready' || running} onChange={(e) => setPersonId(e.target.value)}>
            <option value="">{firstEntry(persons)}</option>
            {persons.status === 'ready' &&
              persons.persons.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                  {p.openOrders > 0 ? ` (${p.openOrders} open)` : ''}
                </option>
              ))}
          </select>
        </Field>
      )}
      {delivery && manage && persons.status === 'failed' && (
        <p className="error-text" role="alert">
          The delivery persons could not be loaded: {persons.error}{' '}
          <button type="button" className="link-button" onClick={retry}>
            Try again
          </button>
        </p>
      )}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="button" className="secondary" disabled={running} onClick={onClose}>
          Close
        </button>
        {manage && (
          <>
            <button type="button" className="danger" disabled={running} onClick={() => setRejecting(true)}>
              Reject
            </button>
            <button type="button" disabled={!canAccept} onClick={accept}>
              <BellRing size={16} aria-hidden="true" /> Accept and send to kitchen
            </button>
          </>
        )}
      </div>
      {rejecting && (
        <RejectAppOrderDialog
          order={order}
          busy={running}
          error={error}
          onClose={() => setRejecting(false)}
          onConfirm={(reason) => void run(() => rejectShopOrder(order.id, reason))}
        />
      )}
    </Dialog>
  );
}
