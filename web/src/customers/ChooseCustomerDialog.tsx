import { useEffect, useRef, useState } from 'react';
import { Search, UserPlus } from 'lucide-react';
import type { Customer } from '../api/contract/customers';
import { useSession } from '../api/session';
import { Dialog } from '../ui/Dialog';
import { findCustomers } from './api';
import { CustomerDialog } from './CustomerDialog';
import { customerNote, phoneFromSearch } from './customerText';
import './customers.css';

export const SEARCH_PAUSE_MS = 200;
const SHOWN = 20;

/** Finds a saved customer by name or phone, or adds a new one; the caller decides what a pick does. */
export function ChooseCustomerDialog({ onClose, onPick }: { onClose: () => void; onPick: (customer: Customer) => void }) {
  const { can } = useSession();
  const [search, setSearch] = useState('');
  const [matches, setMatches] = useState<Customer[]>([]);
  const [adding, setAdding] = useState(false);
  const asked = useRef(0);

  useEffect(() => {
    const mine = ++asked.current;
    const timer = setTimeout(() => {
      findCustomers(search).then(
        (list) => {
          if (mine === asked.current) setMatches(list.slice(0, SHOWN));
        },
        () => undefined,
      );
    }, SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [search]);

  if (adding) {
    return <CustomerDialog phone={phoneFromSearch(search)} onClose={() => setAdding(false)} onSaved={(answer) => onPick(answer.customer)} />;
  }
  return (
    <Dialog title="Choose customer" onClose={onClose}>
      <div className="cust-search">
        <Search size={16} aria-hidden="true" />
        <input type="search" aria-label="Search customers" placeholder="Name or phone" style={{ paddingLeft: 32 }} autoFocus value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      {matches.length === 0 ? (
        <p className="muted">No customers found.</p>
      ) : (
        <ul className="cust-matches" aria-label="Customers">
          {matches.map((c) => (
            <li key={c.id}>
              <button type="button" className="cust-match" onClick={() => onPick(c)}>
                <b>{c.name}</b> {c.phone ?? ''}
                <span className="muted cust-match__note">{customerNote(c)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {(can('customers.manage') || can('orders.create')) && (
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={() => setAdding(true)}>
            <UserPlus size={16} aria-hidden="true" /> New customer
          </button>
        </div>
      )}
    </Dialog>
  );
}
