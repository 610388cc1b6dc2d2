import type { Order } from '../api/contract/orders';
import { useNow } from '../ui/clock';
import { TableCard } from './TableCard';
import { orderTileFacts } from './tiles';

/** A takeaway or delivery order that sits on no box. */
export function OrderTile({ order, picked, onOpen }: { order: Order; picked?: boolean; onOpen: (order: Order) => void }) {
  return <TableCard {...orderTileFacts(order, useNow())} picked={picked} onClick={() => onOpen(order)} />;
}
