import { CalendarCheck, ChartColumn, QrCode } from 'lucide-react';
import { Dialog } from '../../ui/Dialog';
import { NotBuiltYet } from '../NotBuiltYet';
import { CashierPage } from './CashierPage';

// Pages whose screens come with later work: each says so plainly in its frame.

export function ReservationsStandIn() {
  return (
    <CashierPage icon={CalendarCheck} title="Reservations" hint="Tables booked for later.">
      <NotBuiltYet title="Reservations list" />
    </CashierPage>
  );
}

export function QrOrdersStandIn() {
  return (
    <CashierPage icon={QrCode} title="QR Orders" hint="Orders guests placed from the QR on their table. Accept an order and it goes to the kitchen.">
      <NotBuiltYet title="QR orders list" />
    </CashierPage>
  );
}

export function ReportsStandIn() {
  return (
    <CashierPage icon={ChartColumn} title="Reports" hint="Sales, items, payments and the shift's cash.">
      <NotBuiltYet title="POS Report" />
    </CashierPage>
  );
}

/** A booked table: seating its guests comes with the reservation screens. */
export function ReservedTableStandIn({ tableName, onClose }: { tableName: string; onClose: () => void }) {
  return (
    <Dialog title={`Table ${tableName}`} onClose={onClose}>
      <NotBuiltYet title="Reserved table" />
    </Dialog>
  );
}
