import { LayoutGrid } from 'lucide-react';
import type { Order } from '../../api/contract/orders';
import type { Floor, Table } from '../../api/contract/tables';
import { TableTile } from '../../tables/TableTile';
import { TileStrip } from '../../ui/TileStrip';
import { dineInView, floorTiles } from './rules';

/** Tables by floor; a tap opens the table's order, its booking, or a new order. */
export function DineInTab({
  floors,
  orders,
  floorId,
  onFloor,
  canCreate,
  onPick,
}: {
  floors: Floor[];
  orders: Order[];
  floorId: string | null;
  onFloor: (id: string | null) => void;
  canCreate: boolean;
  onPick: (table: Table) => void;
}) {
  const view = dineInView(floors, floorId);
  if (view.floors.length === 0) return <p className="classic__empty">No tables yet. An administrator can add floors and tables in Admin Control → Tables.</p>;
  return (
    <>
      <TileStrip label="Floors" tiles={floorTiles(view.floors, LayoutGrid, 'table')} selected={view.selected ?? ''} onSelect={(id) => onFloor(id || null)} />
      {view.tables.length > 0 && (
        <div className="box-grid classic__grid" role="group" aria-label={view.label} data-vkb-clear="">
          {view.tables.map((t) => (
            <TableTile key={t.id} table={t} orders={orders} picked={false} disabled={!t.openOrder && !canCreate} onClick={() => onPick(t)} />
          ))}
        </div>
      )}
    </>
  );
}
