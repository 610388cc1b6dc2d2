import { describe, expect, it } from 'vitest';
import { ApiError } from '../../api/client';
import { reprintBill, type PrintBill } from './reprint';

const BILL = { id: 'b1', invoiceNumber: 'INV-0042' };

describe('printing a bill again from the table action bar', () => {
  it.each<[string, PrintBill | null, { text: string; kind: string }]>([
    ['printed', async () => true, { text: 'Bill INV-0042 sent to the printer.', kind: 'ok' }],
    ['no bill printer chosen', async () => false, { text: 'No bill printer is chosen yet (Admin Control → Printers).', kind: 'error' }],
    ['refused', async () => Promise.reject(new ApiError(502, 'PRINT_FAILED', 'The printer is out of paper.')), { text: 'The printer is out of paper.', kind: 'error' }],
    ['no printing chain yet', null, { text: 'Printing bills from this station is not built yet.', kind: 'error' }],
  ])('%s', async (_name, print, expected) => {
    expect(await reprintBill(BILL, print)).toEqual(expected);
  });

  it('asks for a reprint of that bill', async () => {
    const asked: unknown[] = [];
    await reprintBill(BILL, async (...args) => {
      asked.push(args);
      return true;
    });
    expect(asked).toEqual([['b1', { reprint: true }]]);
  });
});
