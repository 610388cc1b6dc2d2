import { Bell, BellRing } from 'lucide-react';
import { useEffect, useRef, useState, type Ref } from 'react';
import { HoldsOtherwise } from '../api/lostAnswer';
import { ApiError, errorText } from '../api/client';
import type { BillRequest } from '../api/contract/billRequests';
import { useSession } from '../api/session';
import { whoOf } from '../owed/entries';
import { OrderAlert } from '../online/OrderAlert';
import { useLayer } from '../ui/escapeLayers';
import { promptText } from '../ui/prompt';
import { formatMoney } from '../ui/money';
import { acceptBillRequest, rejectBillRequest } from './api';
import { BillRequestList } from './BillRequestList';
import { tableOf } from './requestText';
import { useBillRequests } from './useBillRequests';
import './billRequests.css';

export interface BillRequestsAlertProps {
  /** Changed by the layout on "bill_requests.changed" and "resync". */
  refreshKey: unknown;
  /** Opens the order (and its checkout) once the request is taken. */
  onOpen: (orderId: string) => void;
  /** The Classic tab row's chip or the Modern navigation's icon button. */
  look: 'classic' | 'modern';
  /** The chip itself: the Modern table bar's bell presses it. */
  ref?: Ref<HTMLButtonElement>;
}

/** Waiters' requests for a bill: a chip with the count, the list, and a pop-up with a chime for each new one. */
export function BillRequestsAlert(props: BillRequestsAlertProps) {
  const { can } = useSession();
  if (!can('bills.settle')) return null;
  return <BillRequestsChip {...props} />;
}

function BillRequestsChip({ refreshKey, onOpen, look, ref }: BillRequestsAlertProps) {
  const { user } = useSession();
  const { requests, error, setError, popup, setPopup, reload } = useBillRequests(refreshKey, true);
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  const pending = requests.filter((r) => r.status === 'pending').length;
  useLayer(open, () => setOpen(false));

  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      if (!wrapRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', press);
    return () => document.removeEventListener('mousedown', press);
  }, [open]);

  const accept = async (request: BillRequest) => {
    setError(null);
    setBusy(true);
    try {
      await acceptBillRequest(request.id, whoOf(user).name);
      setPopup(null);
      setOpen(false);
      onOpen(request.orderId);
    } catch (failure) {
      setError(errorText(failure));
      if (failure instanceof HoldsOtherwise || (failure instanceof ApiError && failure.code === 'BILL_REQUEST_TAKEN')) void reload();
    } finally {
      setBusy(false);
    }
  };

  const reject = async (request: BillRequest) => {
    const reason = await promptText(`Reject the bill request for Table ${request.tableName ?? ''}? Reason:`, '');
    if (reason === null || reason === '') return;
    setBusy(true);
    try {
      await rejectBillRequest(request.id, reason);
      await reload();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const alerting = pending > 0;
  return (
    <div className={`bill-requests bill-requests--${look}`} ref={wrapRef}>
      <button
        ref={ref}
        type="button"
        className={`bill-requests__chip${alerting ? ' bill-requests__chip--alert' : ''}`}
        title="Bill requests"
        aria-expanded={open}
        aria-label={look === 'modern' ? `Bill requests, ${pending} pending` : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        {look === 'modern' ? <BellRing size={20} aria-hidden="true" /> : <Bell size={20} aria-hidden="true" />}
        {look === 'classic' && <span className="bill-requests__label">Bill requests</span>}
        {(look === 'classic' || alerting) && (
          <span className="bill-requests__count" aria-label={`${pending} pending`}>
            {pending}
          </span>
        )}
      </button>
      {open && <BillRequestList requests={requests} error={error} busy={busy} onAccept={(r) => void accept(r)} onReject={(r) => void reject(r)} />}
      {popup && (
        <OrderAlert
          label="New bill request"
          icon={BellRing}
          heading={`Bill requested · Table ${tableOf(popup)}`}
          line={`Order #${popup.orderNumber} · ${popup.itemCount} items · ${formatMoney(popup.amountMinor)} · by ${popup.requestedByName}`}
          openLabel="OPEN & GENERATE BILL"
          busy={busy}
          error={open ? null : error}
          onOpen={() => void accept(popup)}
          onLater={() => setPopup(null)}
        />
      )}
    </div>
  );
}
