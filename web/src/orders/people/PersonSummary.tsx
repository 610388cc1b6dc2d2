import { User } from 'lucide-react';
import type { Order } from '../../api/contract/orders';
import { personSummary } from './rules';

/** Who the order is for, on one line: a long name or address gives way with an ellipsis, the phone stays whole. */
export function PersonSummary({ order, withAddress }: { order: Order; withAddress: boolean }) {
  const person = personSummary(order, withAddress);
  return (
    <span className="people__person" title={person.title}>
      <User size={16} aria-hidden="true" />
      <strong className="people__fit">{person.main}</strong>
      {person.phone && <span className="people__whole">· {person.phone}</span>}
      {person.address && <span className="people__fit">· {person.address}</span>}
    </span>
  );
}
