import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/client';
import { reprintBill, type PrintBill } from './reprint';

const BILL = { id: 'b1', invoiceNumber: 'INV-0042' };

describe('printing a bill again from the table action bar', () => {
  it.each<[string, PrintBill, { text: string; kind: string }]>([
    ['printed here', async () => 'here', { text: 'Bill INV-0042 sent to the printer.', kind: 'ok' }],
    ['printed at the main PC', async () => 'main', { text: 'Bill INV-0042 sent to the printer.', kind: 'ok' }],
    // The cashier must not look for it beside them.
    [
      'sent to the main PC because this PC’s choice could not be read',
      async () => 'main-unread',
      { text: "Bill INV-0042 sent to the main PC's printer because this PC's printer setting could not be read.", kind: 'ok' },
    ],
    ['no bill printer chosen', async () => false, { text: 'No bill printer is chosen yet (Admin Control → Printers).', kind: 'error' }],
    ['refused', async () => Promise.reject(new ApiError(502, 'PRINT_FAILED', 'The printer is out of paper.')), { text: 'The printer is out of paper.', kind: 'error' }],
  ])('%s', async (_name, print, expected) => {
    expect(await reprintBill(BILL, print)).toEqual(expected);
  });

  it('asks for a reprint of that bill', async () => {
    const asked: unknown[] = [];
    await reprintBill(BILL, async (...args) => {
      asked.push(args);
      return 'main';
    });
    expect(asked).toEqual([['b1', { reprint: true }]]);
  });
});
