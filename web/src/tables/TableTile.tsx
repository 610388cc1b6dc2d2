import type { Order } from '../api/contract/orders';
import type { Table } from '../api/contract/tables';
import { useNow } from '../ui/clock';
import { TableCard } from './TableCard';
import { tableFacts } from './tiles';

/** The dine-in table card: its order's amount, number and age, else its booking, else its seats. */
export function TableTile({ table, orders, picked, disabled, onClick }: { table: Table; orders: readonly Order[]; picked?: boolean; disabled?: boolean; onClick?: () => void }) {
  const facts = tableFacts(table, orders, useNow());
  return <TableCard {...facts} picked={picked} disabled={disabled} onClick={onClick} />;
}
