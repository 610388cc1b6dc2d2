import { useRef, useState } from 'react';
import { errorText } from '../api/client';
import { Dialog } from '../ui/Dialog';
import { cancelBillRequest, requestBill } from './api';
import type { OrderWorkspace } from './useOrderWorkspace';

/** A waiter's way to have the bill made, and its waiting state. */
export function BillRequestButton({ ws, wide }: { ws: OrderWorkspace; wide: boolean }) {
  const [asking, setAsking] = useState(false);
  const running = useRef(false);
  const order = ws.order!;
  const request = order.billRequest;

  const run = async (call: () => Promise<unknown>) => {
    if (running.current) return;
    running.current = true;
    ws.setError(null);
    try {
      await call();
    } catch (failure) {
      ws.setError(errorText(failure));
    } finally {
      running.current = false;
      ws.refresh();
    }
  };

  if (request && request.status === 'pending') {
    return (
      <>
        <button type="button" className="go go--waiting" disabled title="The cashier has been asked. They will make the bill.">
          Bill requested
        </button>
        <button type="button" className="go go--plain" onClick={() => void run(() => cancelBillRequest(order, request.id))}>
          Cancel request
        </button>
      </>
    );
  }
  if (request && request.status === 'accepted') {
    return (
      <button type="button" className="go go--waiting go--wide" disabled>
        {request.acceptedByName || 'The cashier'} is making the bill
      </button>
    );
  }
  const tooltip = ws.hasSendable ? 'Send all items to the kitchen first' : !ws.billable ? 'The order has no items' : undefined;
  return (
    <>
      <button
        type="button"
        className={wide ? 'go go--request go--wide' : 'go go--request'}
        disabled={tooltip !== undefined}
        title={tooltip}
        onClick={() => setAsking(true)}
      >
        Request bill
      </button>
      {asking && (
        <Dialog title="Request bill" onClose={() => setAsking(false)}>
          <p>Are you sure the customer wants the bill?</p>
          <p className="hint">The cashier is told and makes the bill for this table.</p>
          <div className="dialog__actions">
            <button type="button" className="secondary" onClick={() => setAsking(false)}>
              Not yet
            </button>
            <button
              type="button"
              onClick={() => {
                setAsking(false);
                void run(() => requestBill(order));
              }}
            >
              Request bill
            </button>
          </div>
        </Dialog>
      )}
    </>
  );
}
