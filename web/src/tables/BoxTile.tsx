import type { Order } from '../api/contract/orders';
import type { FloorKind, Table } from '../api/contract/tables';
import { useNow } from '../ui/clock';
import { TableCard } from './TableCard';
import { boxFacts } from './tiles';

/** A takeaway or delivery box; a free one is disabled for a user who may not create orders. */
export function BoxTile({
  box,
  kind,
  orders,
  canCreate,
  onOpen,
}: {
  box: Table;
  kind: FloorKind;
  orders: readonly Order[];
  canCreate: boolean;
  onOpen: (box: Table, kind: FloorKind) => void;
}) {
  return <TableCard {...boxFacts(box, orders, useNow())} disabled={!box.openOrder && !canCreate} onClick={() => onOpen(box, kind)} />;
}
