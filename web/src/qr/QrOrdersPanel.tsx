import { QrCode } from 'lucide-react';
import { useState } from 'react';
import { useNotices } from '../online/notices';
import { SectionHeader } from '../online/SectionHeader';
import { useTableQrOrdersSource, useWebQrOrdersSource } from '../online/useQrOrders';
import { AppOrderCard } from '../shop/AppOrderCard';
import { useNow } from '../ui/clock';
import { qrRows, qrToday, type QrRow } from './qrRules';
import { TableQrOrderCard } from './TableQrOrderCard';
import { WebQrOrderCard } from './WebQrOrderCard';
import '../online/guestOrder.css';
import './qr.css';

function TodayLine({ rows }: { rows: QrRow[] }) {
  const today = qrToday(rows, useNow());
  if (!today) return null;
  return (
    <p className="qr-today" aria-label="QR orders today">
      Today: <b>{today.count}</b> {today.count === 1 ? 'order' : 'orders'} · <b>{today.total}</b> · Table {today.table} · Delivery {today.delivery} · Takeaway {today.takeaway} · paid{' '}
      {today.paid} ({today.paidTotal}) · still open {today.open}
    </p>
  );
}

/** Orders guests placed by QR: on their table, or for delivery and takeaway on the QR web page. */
export function QrOrdersPanel({ onOpenOrder, head = true }: { onOpenOrder?: (orderId: string) => void; head?: boolean }) {
  const table = useTableQrOrdersSource();
  const web = useWebQrOrdersSource();
  useNotices(...table.sources, web);
  const [showCompleted, setShowCompleted] = useState(false);

  const rows = qrRows(table.orders, web.orders);
  const waiting = rows.filter((r) => r.status === 'received').length;
  const completed = rows.filter((r) => r.status === 'completed').length;
  const shown = showCompleted ? rows : rows.filter((r) => r.status !== 'completed');
  const reload = () => {
    table.reload();
    web.reload();
  };

  return (
    <section className="qr-panel" aria-label="QR orders">
      {head && (
        <SectionHeader
          icon={QrCode}
          title="QR orders"
          hint={
            <>
              <b>{waiting}</b> waiting
            </>
          }
        />
      )}
      <TodayLine rows={rows} />
      {completed > 0 && (
        <button type="button" className="link-button qr-panel__toggle" aria-pressed={showCompleted} onClick={() => setShowCompleted((v) => !v)}>
          {showCompleted ? 'Hide completed' : `Show completed (${completed})`}
        </button>
      )}
      {shown.length === 0 ? (
        <p className="qr-panel__empty">{completed > 0 ? 'No open QR orders.' : 'No QR orders here.'}</p>
      ) : (
        <ul className="qr-panel__list" aria-label="QR orders">
          {shown.map((r) => (
            <li key={r.key}>
              {r.kind === 'table' ? (
                <TableQrOrderCard order={r.table} onChanged={reload} onOpenOrder={onOpenOrder} />
              ) : r.status === 'received' ? (
                <AppOrderCard order={r.web} onChanged={reload} />
              ) : (
                <WebQrOrderCard order={r.web} onOpenOrder={onOpenOrder} />
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
