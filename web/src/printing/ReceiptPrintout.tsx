import { useEffect, useEffectEvent } from 'react';
import { createPortal } from 'react-dom';
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { printPage } from './printPage';
import { Receipt } from './Receipt';

export const PRINT_DELAY_MS = 50;

/**
 * Prints the receipt of a bill through the webview: the receipt goes into a
 * print area beside the screen (the print style sheet prints it alone). The
 * caller keeps this mounted until `done`; unmounted before the print started,
 * nothing is printed.
 */
export function ReceiptPrintout({ bill, duplicate = false, upi = null, done }: { bill: Bill; duplicate?: boolean; upi?: UpiRequest | null; done: () => void }) {
  const finished = useEffectEvent(done);
  useEffect(() => printPage(() => finished(), PRINT_DELAY_MS), []);
  return createPortal(
    <div className="print-area">
      <Receipt bill={bill} duplicate={duplicate} upi={upi} />
    </div>,
    document.body,
  );
}
