import { useEffect, useRef, useState, type ReactNode } from 'react';
import './orders.css';
import { Bike, Plus, ShoppingBag, Table2, Utensils, Zap } from 'lucide-react';
import { errorText } from '../api/client';
import { checkingText } from '../api/lostAnswer';
import { newRequestId, requestFor, type KeptRequest } from '../api/requestId';
import { useSession } from '../api/session';
import { formatMoney } from '../ui/money';
import { SegmentedTiles, type SegmentedTile } from '../ui/SegmentedTiles';
import { billMergedTables, loadOrder, mainPcAnswered } from './api';
import { BillingTab } from './BillingTab';
import { canChangeTable } from './ChangeTableDialog';
import { DishRows } from './DishRows';
import { GoArea } from './GoArea';
import { panelTitle } from './lines';
import { ClassicPeopleRow } from './people/ClassicPeopleRow';
import { PeopleRows } from './people/PeopleRows';
import { mayEditPeople } from './people/rules';
import { TableOperations } from './tableOps/TableOperations';
import { billTogether, mergedBillRequestKey } from './mergedBilling';
import { canMergeTables, useMergeGroup, type MergeState } from './useMergeGroup';
import type { OrderWorkspace } from './useOrderWorkspace';

import type { OrderDraft } from './draft';

export type { OrderDraft };

export const ORDER_TYPE_TILES: SegmentedTile[] = [
  { id: 'dine_in', label: 'Dine-In', color: '#6366f1', icon: Utensils },
  { id: 'takeaway', label: 'PickUp', color: '#1f6feb', icon: ShoppingBag },
  { id: 'delivery', label: 'Delivery', color: '#16a34a', icon: Bike },
  { id: 'quick', label: 'Quick Bill', color: '#f59e0b', icon: Zap },
];

const VIEW_ONLY_TILES = ORDER_TYPE_TILES.map((t) => ({ ...t, disabled: t.id !== 'dine_in' }));

export interface OrderPanelProps {
  ws: OrderWorkspace;
  navigation: { type: string; draft: OrderDraft; setDraft: (draft: OrderDraft) => void };
  table?: { id: string; name: string } | null;
  canCreate: boolean;
  look?: 'modern' | 'classic';
  showTypes?: boolean;
  onType?: (type: string) => void;
  onNewOrder?: () => void;
  onChangeTable?: () => void;
  onShareTable?: (tableId: string) => void;
  onPickCustomer?: () => void;
  /** Rows that later screens put in: the people of the order, delivery details, table operations. */
  people?: ReactNode;
  delivery?: ReactNode;
  tableOperations?: ReactNode;
}

/** The order column of Cashier Control. */
export function OrderPanel({
  ws,
  navigation,
  table = null,
  canCreate,
  look = 'modern',
  showTypes = true,
  onType,
  onNewOrder,
  onChangeTable,
  onShareTable,
  onPickCustomer,
  people,
  delivery,
  tableOperations,
}: OrderPanelProps) {
  const { can } = useSession();
  const order = ws.order;
  const classic = look === 'classic';
  const [tab, setTab] = useState<'order' | 'billing'>('order');
  const typeInView = order?.orderType ?? navigation.type;
  const merge = useMergeGroup(order, canMergeTables(order, can));
  const merging = useRef(false);
  // One bill of merged tables per action: the id is kept while a press got no answer, for the
  // order at its version and the group as shown; anything else is a new request.
  const mergeRequest = useRef<KeptRequest | null>(null);
  // The line that said the tables' bill is not known, while it is shown.
  const unknownLine = useRef<string | null>(null);
  const combined = merge.state.kind === 'group' ? (merge.state.group.combined?.invoiceNumber ?? null) : null;
  const { refresh, setError } = ws;
  const orderBilled = Boolean(order?.bill);
  useEffect(() => {
    if (!combined && !orderBilled) return;
    // The bill is known now: the line that said it was not goes, and an order read before it is read again.
    if (unknownLine.current !== null && ws.error === unknownLine.current) setError(null);
    unknownLine.current = null;
    if (combined && !orderBilled) refresh();
  }, [combined, orderBilled, ws.error, refresh, setError]);

  const billPay = {
    blocked:
      merge.state.kind === 'unknown'
        ? merge.state.message
        : merge.state.kind === 'loading' && !ws.billed
          ? 'Checking whether this table is merged with others…'
          : null,
    run: () => {
      const group = merge.state.kind === 'group' ? merge.state.group : null;
      if (!order) return;
      if (!group || order.bill) {
        if (merge.state.kind === 'none' || order.bill) ws.setCheckout(true);
        return;
      }
      if (merging.current) return;
      merging.current = true;
      ws.setError(null);
      unknownLine.current = null;
      const key = mergedBillRequestKey(order, group);
      const { requestId } = (mergeRequest.current = requestFor(mergeRequest.current, key));
      const keep = (id: string | null) => {
        mergeRequest.current = id === null ? null : { requestId: id, key };
      };
      void (async () => {
        try {
          // The group already has its bill (made by a press whose answer was lost): the order read before it is read again.
          const billed = group.combined
            ? await loadOrder(order.id)
            : await billTogether(
                order.id,
                requestId,
                {
                  send: billMergedTables,
                  load: loadOrder,
                  fresh: newRequestId,
                  checking: () => ws.setError(checkingText('the tables may have been billed together')),
                },
                keep,
              );
          ws.setError(null);
          ws.setOrder(billed);
          merge.reload();
          if (billed.bill) ws.setCheckout(true);
        } catch (failure) {
          if (mainPcAnswered(failure)) mergeRequest.current = null;
          const text = errorText(failure);
          unknownLine.current = mainPcAnswered(failure) ? null : text;
          ws.setError(text);
          merge.reload();
        } finally {
          merging.current = false;
        }
      })();
    },
  };

  const emptyHint =
    order || table
      ? 'Tap an item on the left to add it'
      : typeInView === 'takeaway' || typeInView === 'delivery'
        ? 'Press New Order, then add items'
        : 'Select a table and add items to start';
  const total = order ? (order.bill ? order.bill.totalMinor : order.subtotalMinor) : 0;
  const changeDisabled = !canChangeTable(order, ws.locked, can);
  const changeButton = (
    <button
      type="button"
      className="panel-change"
      aria-label="Change table"
      title="Change table"
      disabled={changeDisabled}
      onClick={onChangeTable}
    >
      <Table2 size={16} aria-hidden="true" />
      <span>Change</span>
    </button>
  );
  const editPeople = mayEditPeople(order, ws.locked, can, canCreate);
  const peopleRows = () => {
    if (order?.platformId) return null;
    if (classic) {
      if (!order || order.orderType === 'delivery') return null;
      return <ClassicPeopleRow order={order} canEdit={editPeople} onSaved={ws.setOrder} onError={ws.setError} onCustomerBook={onPickCustomer} />;
    }
    if (!order && !table) return null;
    return (
      <PeopleRows
        key={order?.id ?? 'draft'}
        order={order}
        canEdit={editPeople}
        typeInView={typeInView}
        draft={navigation.draft}
        setDraft={navigation.setDraft}
        onSaved={ws.setOrder}
        onError={ws.setError}
        onCustomerBook={onPickCustomer}
      />
    );
  };
  const showNewOrder = !classic && !order && !table && (typeInView === 'takeaway' || typeInView === 'delivery') && canCreate;

  return (
    // The on-screen keyboard keeps clear of the whole panel, in both looks.
    <section className={`order-panel order-panel--${look}`} aria-label="Order and KOT" data-vkb-clear="" data-vkb-keep="">
      {showTypes && (
        <SegmentedTiles
          tiles={canCreate ? ORDER_TYPE_TILES : VIEW_ONLY_TILES}
          selected={typeInView}
          onSelect={(id) => onType?.(id)}
          label="Order type"
          kind="tabs"
          fill
        />
      )}
      {!classic && (
        <div className="order-panel__tabs" role="tablist" aria-label="Order panel">
          <button type="button" role="tab" aria-selected={tab === 'order'} className="order-panel__tab" onClick={() => setTab('order')}>
            Order/KOT
          </button>
          <button type="button" role="tab" aria-selected={tab === 'billing'} className="order-panel__tab" onClick={() => setTab('billing')}>
            Billing
          </button>
          {showNewOrder && (
            <button type="button" className="panel-new" aria-label="New Order" title="New Order" onClick={onNewOrder}>
              <Plus size={16} aria-hidden="true" />
              <span>New Order</span>
            </button>
          )}
          {changeButton}
        </div>
      )}
      <div className="order-card">
        <header className="order-card__header">
          <strong className="order-card__title">{panelTitle(order, table?.name ?? null, typeInView)}</strong>
          {order && <span className="order-card__number">#{order.orderNumber}</span>}
          {classic && ws.platform && <span className="chip">{ws.platform}</span>}
          {order?.priceTypeId && <span className="chip">Rate: {order.priceTypeName}</span>}
          {classic && changeButton}
        </header>
        {classic || tab === 'order' ? (
          <>
            <div className="dish-heads" aria-hidden="true">
              <span>Item Name</span>
              <span>Qty</span>
              <span>Amount</span>
              <span />
            </div>
            <div className="order-card__body">
              <DishRows ws={ws} emptyHint={emptyHint} />
            </div>
          </>
        ) : (
          <div className="order-card__body">
            <BillingTab order={order} dishes={ws.dishes} />
          </div>
        )}
      </div>
      {ws.error && (
        <p className="panel-error" role="alert">
          {ws.error}
        </p>
      )}
      <div className="order-panel__people">
        {order && order.orderType === 'delivery' && !order.platformId && delivery}
        {people ?? peopleRows()}
        <MergeLine state={merge.state} onRetry={merge.reload} />
      </div>
      <div className="total-bar">
        {tableOperations ?? <TableOperations ws={ws} merge={merge} onShareTable={onShareTable} />}
        <span className="total-bar__label">Total:</span>
        <strong className="total-bar__amount">{formatMoney(total)}</strong>
      </div>
      <GoArea ws={ws} look={look} tab={tab} billPay={billPay} />
    </section>
  );
}

function MergeLine({ state, onRetry }: { state: MergeState; onRetry: () => void }) {
  if (state.kind === 'unknown') {
    return (
      <p className="merge-line merge-line--unknown" role="alert">
        {state.message}{' '}
        <button type="button" className="secondary" onClick={onRetry}>
          Try again
        </button>
      </p>
    );
  }
  if (state.kind !== 'group') return null;
  const { group } = state;
  const names = group.members.map((m) => m.tableName).join(' + ');
  const tail = group.combined
    ? `one bill ${group.combined.invoiceNumber} · ${formatMoney(group.combined.totalMinor)}`
    : `together ${formatMoney(group.subtotalMinor)} before GST. Bill & pay bills them all.`;
  return (
    <p className="merge-line">
      Merged: {names} · {tail}
    </p>
  );
}
