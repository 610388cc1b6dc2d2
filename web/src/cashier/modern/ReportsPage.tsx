import { ChartColumn } from 'lucide-react';
import { lazy, Suspense } from 'react';
import { CashierPage } from './CashierPage';

const PosReport = lazy(() => import('../../reports/PosReport').then((m) => ({ default: m.PosReport })));

/** The POS Report as a page of the Modern layout. */
export function ReportsPage() {
  return (
    <CashierPage icon={ChartColumn} title="Reports" hint="Sales, items, payments and the shift's cash.">
      <Suspense fallback={<p className="modern__loading">Loading report…</p>}>
        <PosReport />
      </Suspense>
    </CashierPage>
  );
}
