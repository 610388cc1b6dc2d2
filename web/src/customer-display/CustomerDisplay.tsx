import { CircleCheckBig, Smartphone } from 'lucide-react';
import { useEffect } from 'react';
import type { UpiRequest } from '../api/contract';
import { formatMoney } from '../ui/money';
import { QrImage } from '../ui/QrImage';
import { RestaurantLogo } from '../ui/RestaurantLogo';
import { useDisplayRequest } from './useDisplayRequest';
import './customerDisplay.css';

export const DISPLAY_TITLE = 'Customer display';

function Idle({ connecting }: { connecting: boolean }) {
  return (
    <main className="customer-display customer-display--idle" aria-label={DISPLAY_TITLE}>
      <RestaurantLogo size={96} />
      <h1 className="customer-display__heading">Welcome</h1>
      <p className="customer-display__lead">{connecting ? 'Connecting to the restaurant system…' : 'Thank you for dining with us.'}</p>
    </main>
  );
}

function Done({ request }: { request: UpiRequest }) {
  return (
    <main className="customer-display customer-display--done" aria-label={DISPLAY_TITLE}>
      <CircleCheckBig size={120} aria-hidden="true" />
      <h1 className="customer-display__heading">Payment received</h1>
      <p className="customer-display__done-amount">{formatMoney(request.amountMinor)}</p>
      <p className="customer-display__lead">
        {request.restaurantName} · Bill {request.invoiceNumber}
      </p>
      <p className="customer-display__lead">Thank you!</p>
    </main>
  );
}

function Paying({ request, busy, onClaim }: { request: UpiRequest; busy: boolean; onClaim: () => void }) {
  // Only a named provider is a gateway: an answer without the field is the own QR.
  const gateway = typeof request.provider === 'string' && request.provider !== '';
  const claimed = !gateway && request.status === 'claimed';
  return (
    <main className="customer-display customer-display--paying" aria-label={DISPLAY_TITLE}>
      <header className="customer-display__header">
        <RestaurantLogo size={48} />
        <div>
          <strong className="customer-display__name">{request.restaurantName}</strong>
          <div className="customer-display__bill">
            Bill {request.invoiceNumber}
            {request.place ? ` · ${request.place}` : ''}
          </div>
        </div>
      </header>
      <div className="customer-display__pay">
        <div className="customer-display__qr">
          <QrImage svg={request.qrSvg} label="UPI QR code" className="customer-display__qr-image" />
        </div>
        <div className="customer-display__info">
          <span className="customer-display__label">Amount to pay</span>
          <span className="customer-display__amount">{formatMoney(request.amountMinor)}</span>
          <span className="customer-display__scan">
            <Smartphone size={22} aria-hidden="true" /> Scan with any UPI app and pay
          </span>
          <span className="customer-display__payee">
            {request.payeeName}
            <br />
            <span className="customer-display__vpa">{request.vpa}</span>
          </span>
          <div className={`customer-display__status${claimed ? ' customer-display__status--claimed' : ''}`} role="status">
            {claimed ? 'Thank you — the cashier is checking your payment.' : 'Waiting for payment…'}
          </div>
          {!gateway && !claimed && (
            <button type="button" className="customer-display__paid" disabled={busy} onClick={onClaim}>
              I have paid
            </button>
          )}
        </div>
      </div>
    </main>
  );
}

/**
 * The screen for the customer under "#customer-display": the waiting UPI
 * payment's QR code, "I have paid", the thanks once the payment is received,
 * a welcome between payments. Nobody signs in here.
 */
export function CustomerDisplay() {
  const { request, connecting, busy, claim } = useDisplayRequest();
  useEffect(() => {
    document.title = DISPLAY_TITLE;
  }, []);
  if (!request) return <Idle connecting={connecting} />;
  if (request.status === 'verified') return <Done request={request} />;
  return <Paying request={request} busy={busy} onClaim={() => void claim(request.id)} />;
}
