import { useState } from 'react';
import { ArrowLeftRight, Merge, Share2, Unlink } from 'lucide-react';
import { errorText } from '../../api/client';
import { useSession } from '../../api/session';
import { canMergeTables, type MergeState } from '../useMergeGroup';
import type { OrderWorkspace } from '../useOrderWorkspace';
import { unmergeTables } from './api';
import { MergeTablesDialog } from './MergeTablesDialog';
import { canShareTable, canSwitchOrderType, unmergeTip } from './rules';
import { ShareTableDialog } from './ShareTableDialog';
import { SwitchOrderTypeDialog } from './SwitchOrderTypeDialog';
import './tableOps.css';

type Open = 'switch' | 'merge' | 'share' | null;

/** The operations on the total bar: switch the order's type, merge or unmerge tables, share the table. */
export function TableOperations({
  ws,
  merge,
  onShareTable,
}: {
  ws: Pick<OrderWorkspace, 'order' | 'refresh' | 'setError'>;
  merge: { state: MergeState; reload: () => void };
  onShareTable?: (tableId: string) => void;
}) {
  const { can } = useSession();
  const [open, setOpen] = useState<Open>(null);
  const [unmerging, setUnmerging] = useState(false);
  const order = ws.order;
  if (!order) return null;

  const mayMerge = canMergeTables(order, can);
  const group = merge.state.kind === 'group' ? merge.state.group : null;
  const mayShare = canShareTable(order, can);

  const unmerge = async () => {
    setUnmerging(true);
    // What an earlier press left said is no longer so.
    ws.setError(null);
    try {
      await unmergeTables(order.id);
      merge.reload();
    } catch (failure) {
      ws.setError(errorText(failure));
    } finally {
      setUnmerging(false);
    }
  };

  return (
    <div className="table-ops">
      {canSwitchOrderType(order, can) && (
        <button type="button" className="table-ops__button" title="Change this order between Takeaway and Delivery" onClick={() => setOpen('switch')}>
          <ArrowLeftRight size={16} aria-hidden="true" />
          <span>Switch Order Type</span>
        </button>
      )}
      {mayMerge &&
        (group ? (
          <button
            type="button"
            className="table-ops__button"
            title={unmergeTip(group.members.map((m) => m.tableName).join(' + '), group.combined !== null)}
            disabled={unmerging || group.combined !== null}
            onClick={() => void unmerge()}
          >
            <Unlink size={16} aria-hidden="true" />
            <span>Unmerge</span>
          </button>
        ) : (
          <button
            type="button"
            className="table-ops__button"
            title="Merge this table with other tables: Bill & pay on any of them bills them all together"
            onClick={() => setOpen('merge')}
          >
            <Merge size={16} aria-hidden="true" />
            <span>Merge Table</span>
          </button>
        ))}
      {mayMerge && mayShare && <span className="table-ops__divider" aria-hidden="true" />}
      {mayShare && (
        <button
          type="button"
          className="table-ops__button"
          title="This table is big and has more customers: give them a table of their own (1 A, 1 B ...) with its own order and bill"
          onClick={() => setOpen('share')}
        >
          <Share2 size={16} aria-hidden="true" />
          <span>Share Table</span>
        </button>
      )}
      {open === 'switch' && (
        <SwitchOrderTypeDialog
          order={order}
          onClose={() => setOpen(null)}
          onSwitched={() => {
            setOpen(null);
            ws.refresh();
          }}
        />
      )}
      {open === 'merge' && (
        <MergeTablesDialog
          order={order}
          onClose={() => setOpen(null)}
          onMerged={() => {
            setOpen(null);
            merge.reload();
          }}
        />
      )}
      {open === 'share' && <ShareTableDialog order={order} onClose={() => setOpen(null)} onShared={(table) => onShareTable?.(table.id)} />}
    </div>
  );
}
