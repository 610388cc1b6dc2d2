import { useSession } from '../api/session';
import { formatMoney } from '../ui/money';
import { BillRequestButton } from './BillRequestButton';
import type { OrderWorkspace } from './useOrderWorkspace';

export interface BillPay {
  run: () => void;
  /** Why "Bill & pay" cannot be pressed now, beyond the order's own state (merged tables unknown). */
  blocked: string | null;
}

/**
 * The buttons that move the order on, by the order's state, the look and the
 * sub-tab. The main one is what the on-screen keyboard keeps clear of when it
 * has room for nothing else.
 */
export function GoArea({
  ws,
  look,
  tab,
  billPay,
}: {
  ws: OrderWorkspace;
  look: 'modern' | 'classic';
  tab: 'order' | 'billing';
  billPay: BillPay;
}) {
  const { can } = useSession();
  const order = ws.order;
  const settles = can('bills.settle');
  const waiter = !settles && (can('orders.create') || can('orders.modify'));
  const classic = look === 'classic';
  const guard = (fn: () => void) => () => {
    if (!ws.busy) fn();
  };

  if (!order) {
    return (
      <div className="go-area">
        {(classic || tab === 'order') && (
          <button type="button" className="go go--send" data-vkb-keep="main" disabled>
            Send to kitchen
          </button>
        )}
        {classic && (
          <button type="button" className="go go--cancel" disabled>
            Cancel order
          </button>
        )}
        {(classic || tab === 'billing') && (
          <button type="button" className={classic ? 'go go--bill go--wide' : 'go go--bill'} disabled>
            Bill & pay
          </button>
        )}
      </div>
    );
  }
  if (ws.closed) {
    return <p className="go-area go-area--note">This order is {order.status}.</p>;
  }

  const notServed = 'Picked up is possible once the kitchen has served everything';
  if (ws.billed) {
    if (ws.platform) {
      return (
        <div className="go-area">
          <button
            type="button"
            className="go go--send go--wide"
            disabled={!ws.allServed || !settles}
            title={ws.allServed ? undefined : notServed}
            onClick={guard(() => void ws.pickedUp())}
          >
            Picked up
          </button>
        </div>
      );
    }
    return (
      <div className="go-area">
        <button type="button" className="go go--send go--wide" data-vkb-keep="main" disabled={!settles} onClick={() => ws.setCheckout(true)}>
          Take payment · {formatMoney(order.bill!.totalMinor)}
        </button>
      </div>
    );
  }

  const showBillRequest = waiter && !ws.platform && order.orderType === 'dine_in';
  const sendTitle = ws.hasSendable ? undefined : ws.canSend ? 'Nothing to make: this tells the kitchen what is on hold' : 'Nothing waiting to be sent';
  const send = (
    <button type="button" className="go go--send" data-vkb-keep="main" disabled={!ws.canSend} title={sendTitle} onClick={guard(() => void ws.sendAll())}>
      Send to kitchen
    </button>
  );
  // Shown to everyone: the main PC decides whether this user may cancel the order.
  const cancel = (
    <button type="button" className="go go--cancel" onClick={guard(() => ws.setCancelling(true))}>
      Cancel order
    </button>
  );
  const billTitle = ws.hasSendable
    ? 'Send all items to the kitchen first'
    : ws.waitingForKitchen
      ? 'The kitchen has not answered a cancel request yet'
      : !ws.billable
        ? 'Everything is on hold: send something to the kitchen first'
        : order.hasHeldItems
          ? 'Items still on hold are taken off the order when the bill is made'
          : undefined;
  const orderBlocks = ws.hasSendable || ws.waitingForKitchen || !ws.billable;
  const billDisabled = orderBlocks || billPay.blocked !== null;
  const bill =
    settles && !ws.platform && ws.live.length > 0 ? (
      <button
        type="button"
        className={classic ? 'go go--bill go--wide' : 'go go--bill'}
        disabled={billDisabled}
        title={orderBlocks ? billTitle : (billPay.blocked ?? billTitle)}
        onClick={guard(billPay.run)}
      >
        Bill & pay
      </button>
    ) : null;
  const pickedUp =
    ws.platform && settles && ws.live.length > 0 ? (
      <button
        type="button"
        className={classic ? 'go go--bill go--wide' : 'go go--bill'}
        disabled={!ws.allServed}
        title={ws.allServed ? undefined : notServed}
        onClick={guard(() => void ws.pickedUp())}
      >
        Picked up
      </button>
    ) : null;
  const closeEmpty =
    settles && ws.live.length === 0 ? (
      <button type="button" className={classic ? 'go go--bill go--wide' : 'go go--bill'} onClick={guard(() => void ws.closeEmpty())}>
        Close empty order
      </button>
    ) : null;
  const request = showBillRequest ? <BillRequestButton ws={ws} wide={classic} /> : null;

  if (classic) {
    return (
      <div className="go-area go-area--classic">
        {send}
        {cancel}
        {request}
        {bill}
        {pickedUp}
        {closeEmpty}
      </div>
    );
  }
  if (tab === 'order') {
    return (
      <div className="go-area">
        {send}
        {request}
      </div>
    );
  }
  return (
    <div className="go-area">
      {bill}
      {pickedUp}
      {closeEmpty}
      {request}
      {cancel}
    </div>
  );
}
