import { ChartColumn } from 'lucide-react';
import { NotBuiltYet } from '../NotBuiltYet';
import { CashierPage } from './CashierPage';

// Pages whose screens come with later work: each says so plainly in its frame.

export function ReportsStandIn() {
  return (
    <CashierPage icon={ChartColumn} title="Reports" hint="Sales, items, payments and the shift's cash.">
      <NotBuiltYet title="POS Report" />
    </CashierPage>
  );
}
