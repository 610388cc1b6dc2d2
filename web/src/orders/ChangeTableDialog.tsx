import { useState } from 'react';
import { errorText } from '../api/client';
import { writeOrRecheck } from '../api/lostAnswer';
import type { Order } from '../api/contract/orders';
import { Dialog } from '../ui/Dialog';
import { floorKind } from '../ui/lists';
import { loadOrder, moveOrder } from './api';

/** What the move reads of the floors the host loaded. */
export interface MoveFloor {
  id: string;
  name: string;
  kind?: string | null;
  tables: { id: string; name: string; seats: number; isActive: boolean; openOrder?: unknown; reservation?: unknown }[];
}

/** The free tables (or boxes) of the order's kind, floor by floor. */
export function moveCandidates(order: Order, floors: MoveFloor[]) {
  return floors
    .filter((f) => floorKind(f) === order.orderType)
    .map((f) => ({ ...f, tables: f.tables.filter((t) => t.isActive && !t.openOrder && !t.reservation) }))
    .filter((f) => f.tables.length > 0);
}

/** Whether "Change" may open the move at all. */
export const canChangeTable = (order: Order | null, locked: boolean, can: (p: string) => boolean) =>
  order !== null && !(order.orderType !== 'dine_in' && !order.tableId) && !locked && can('orders.modify');

export function ChangeTableDialog({
  order,
  floors,
  onClose,
  onMoved,
}: {
  order: Order;
  floors: MoveFloor[];
  onClose: () => void;
  onMoved: (order: Order) => void;
}) {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const word = order.orderType === 'dine_in' ? 'table' : 'box';
  const candidates = moveCandidates(order, floors);

  const move = async (tableId: string) => {
    setWorking(true);
    setError(null);
    try {
      // After a lost answer the order says whether it stands on the chosen table now.
      const moved = await writeOrRecheck(
        () => moveOrder(order, tableId),
        async () => {
          const now = await loadOrder(order.id);
          return now.tableId === tableId ? now : null;
        },
        { maybe: `the order may have been moved`, check: `Look at where order #${order.orderNumber} stands before you move it again.` },
      );
      onMoved(moved);
    } catch (failure) {
      setError(errorText(failure));
      setWorking(false);
    }
  };

  return (
    <Dialog title={`Change ${word} · order #${order.orderNumber}`} onClose={onClose}>
      <p>
        Now on {order.tableName ? `${word} ${order.tableName}` : `no ${word}`}. Choose a free {word} to move it to.
      </p>
      {candidates.length === 0 && <p className="muted">There is no free {word}.</p>}
      {candidates.map((floor) => (
        <section key={floor.id} className="move-floor">
          <h3>{floor.name}</h3>
          <div className="move-grid">
            {floor.tables.map((t) => (
              <button key={t.id} type="button" disabled={working} onClick={() => void move(t.id)}>
                <strong>{t.name}</strong>
                {word === 'table' && <small>{t.seats} seats</small>}
              </button>
            ))}
          </div>
        </section>
      ))}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
    </Dialog>
  );
}
