import { useLayoutEffect, useRef, useState } from 'react';
import { BookUser } from 'lucide-react';
import { errorText } from '../../api/client';
import type { Order } from '../../api/contract/orders';
import { GuestsPicker } from '../tableOps/GuestsPicker';
import { patchPeople, showHeldPeople } from './api';
import { PersonSummary } from './PersonSummary';
import { hasSavedPerson, readGuests } from './rules';
import './people.css';

export interface PeopleRowProps {
  order: Order;
  canEdit: boolean;
  onSaved: (order: Order) => void;
  onError: (message: string) => void;
  onCustomerBook?: () => void;
}

/**
 * The Classic people row: the guests, saved at once, the person on the order
 * and the customer book. A count chosen while a save runs is shown and sent
 * when that save ends, so the last choice is the one the main PC keeps.
 */
export function ClassicPeopleRow({ order, canEdit, onSaved, onError, onCustomerBook }: PeopleRowProps) {
  // The count chosen and not yet saved; null shows the order's own.
  const [pending, setPending] = useState<string | null>(null);
  const queued = useRef<string | null>(null);
  const running = useRef(false);
  const latest = useRef({ order, onSaved, onError });
  useLayoutEffect(() => {
    latest.current = { order, onSaved, onError };
  });

  const saveFrom = async (first: string) => {
    running.current = true;
    let next: string | null = first;
    let current = latest.current.order;
    try {
      while (next !== null) {
        queued.current = null;
        const guests = readGuests(next);
        if (guests !== null && guests >= 1 && guests !== current.guests) {
          try {
            current = await patchPeople(current, { expectedVersion: current.version, guests });
            latest.current.onSaved(current);
          } catch (failure) {
            latest.current.onError(errorText(failure));
            void showHeldPeople(current.id, latest.current.onSaved);
            queued.current = null;
            break;
          }
        }
        next = queued.current;
      }
    } finally {
      running.current = false;
      setPending(null);
    }
  };

  const change = (text: string) => {
    const guests = readGuests(text);
    if (!running.current && (guests === null || guests < 1 || guests === order.guests)) return;
    setPending(text);
    if (running.current) queued.current = text;
    else void saveFrom(text);
  };

  const showGuests = order.orderType === 'dine_in';
  return (
    <div className="people people--classic">
      {showGuests && <GuestsPicker value={pending ?? (order.guests === null ? '' : String(order.guests))} disabled={!canEdit} onChange={change} />}
      {hasSavedPerson(order) && <PersonSummary order={order} withAddress={false} />}
      <button type="button" className="people__book secondary" aria-label="Choose a saved customer" title="Choose a saved customer" disabled={!canEdit} onClick={onCustomerBook}>
        <BookUser size={16} aria-hidden="true" />
        <span>Choose a saved customer</span>
      </button>
    </div>
  );
}
