import { lazy, Suspense } from 'react';
import type { Menu } from '../api/contract/menu';
import './orders.css';
import { activeCustomizations } from '../ui/lists';
import { CancelDialog } from './CancelDialog';
import { ChangeItemDialog } from './ChangeItemDialog';
import { ItemOptionsDialog } from './ItemOptionsDialog';
import { RateChangeDialog } from './RateChangeDialog';
import { ratePreview } from './ratePreview';
import type { OrderWorkspace } from './useOrderWorkspace';

// The checkout loads with its first opening.
const CheckoutPanel = lazy(() => import('../checkout/CheckoutPanel'));

/** The dialogs of an order screen, stacked in this order when several are open. */
export function OrderActions({ ws, menu }: { ws: OrderWorkspace; menu: Menu }) {
  const order = ws.order;
  if (!order) return null;
  return (
    <>
      {ws.checkout && (
        <Suspense fallback={null}>
          <CheckoutPanel order={order} onClose={() => ws.setCheckout(false)} onOrderChanged={ws.refresh} onSettled={ws.settled} />
        </Suspense>
      )}
      {ws.optionsFor && (
        <ItemOptionsDialog
          item={ws.optionsFor}
          menu={menu}
          busy={ws.busy}
          channel={order.priceChannel ?? null}
          priceTypeId={order.priceTypeId ?? null}
          customizations={activeCustomizations(menu, ws.optionsFor.id)}
          onClose={() => ws.setOptionsFor(null)}
          onAdd={(line) => void ws.add(line)}
        />
      )}
      {ws.rateTo && (
        <RateChangeDialog
          name={ws.rateTo.name}
          preview={ratePreview(order, menu, ws.rateTo.id)}
          busy={ws.busy}
          onClose={() => ws.setRateTo(null)}
          onConfirm={() => {
            const id = ws.rateTo!.id;
            ws.setRateTo(null);
            void ws.changeRate(id);
          }}
        />
      )}
      {ws.changing && (
        <ChangeItemDialog
          order={order}
          line={ws.changing}
          busy={ws.busy}
          notice={ws.error}
          item={menu.items.find((i) => i.id === ws.changing!.menuItemId) ?? null}
          customizations={activeCustomizations(menu, ws.changing.menuItemId)}
          onClose={() => ws.setChanging(null)}
          onChanged={(next) => {
            ws.setOrder(next);
            ws.setError(null);
          }}
          onStale={ws.refresh}
          onStage={(action, lines, quantity) => void ws.stage(action, lines, quantity)}
        />
      )}
      {ws.cancelling && (
        <CancelDialog
          title={`Cancel order #${order.orderNumber}`}
          sent
          canCancel
          confirmOnly
          message="Everything on this order is cancelled, and the kitchen is told about what it already has."
          busy={ws.busy}
          onClose={() => ws.setCancelling(false)}
          onConfirm={(reason) => ws.confirmCancelOrder(reason)}
        />
      )}
    </>
  );
}
