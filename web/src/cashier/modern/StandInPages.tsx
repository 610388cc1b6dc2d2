import { ChartColumn, QrCode } from 'lucide-react';
import { NotBuiltYet } from '../NotBuiltYet';
import { CashierPage } from './CashierPage';

// Pages whose screens come with later work: each says so plainly in its frame.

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
