import { act, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Bill } from '../api/contract/bills';
import { bill, payment, upiRequest } from '../../test/billFixtures';
import { Receipt } from './Receipt';
import { ReceiptPrintout } from './ReceiptPrintout';

const receiptText = (b: Bill, extra: { duplicate?: boolean; upi?: ReturnType<typeof upiRequest> } = {}) => {
  render(<Receipt bill={b} duplicate={extra.duplicate} upi={extra.upi} />);
  return screen.getByLabelText(`Receipt ${b.invoiceNumber}`);
};

describe('Receipt', () => {
  it('lays out the bill: header, rows, lines, taxes at half the rate, discount, round off, payments and change', () => {
    const receipt = receiptText(
      bill({
        status: 'paid',
        paidMinor: 42000,
        dueMinor: 0,
        discountMinor: 2000,
        voucherCode: 'WELCOME10',
        roundOffMinor: -30,
        pricesIncludeTax: true,
        priceTypeName: 'Corporate',
        platformRef: 'Swiggy #4521786',
        mergedFrom: [{ tableName: 'T5', invoiceNumber: 'ST/2026-27/00039' }],
        customerName: 'Sneha',
        customerPhone: '98450 12345',
        receipt: { restaurantName: 'Saffron Table', address: 'MG Road 12', phone: '080 4000', gstin: '29ABCDE1234F1Z5', footer: 'Thank you!' },
        lines: [{ itemName: 'Butter Chicken', variantName: 'Full', modifiers: ['Medium', 'Extra butter'], quantity: 2, unitPriceMinor: 39000, lineTotalMinor: 78000 }],
        taxLines: [
          { rateBp: 500, cgstMinor: 1000, sgstMinor: 1000 },
          { rateBp: 1800, cgstMinor: 0, sgstMinor: 0 },
        ],
        payments: [payment('Cash', 42000, 50000), { ...payment('UPI', 1000), reference: 'UTR 991' }],
      }),
    );
    const text = receipt.textContent!;
    for (const part of [
      'MG Road 12',
      'Ph: 080 4000',
      'GSTIN: 29ABCDE1234F1Z5',
      'TAX INVOICE',
      'Bill No. 12',
      'Bill: ST/2026-27/00041',
      'Dine-in · T4',
      'Order #41',
      'Cashier: Priya Nair',
      'Swiggy #4521786',
      'Merged: T5 (ST/2026-27/00039)',
      'Rate: Corporate',
      'Sneha · 98450 12345',
      'Butter Chicken (Full)',
      '+ Medium, Extra butter',
      '390.00',
      '780.00',
      'Discount (WELCOME10)−₹20.00',
      'CGST @ 2.5%₹10.00',
      'SGST @ 2.5%₹10.00',
      'Prices include GST.',
      'Round off−₹0.30',
      'TOTAL₹420.00',
      'Cash₹500.00',
      'UPI (UTR 991)₹10.00',
      'Change₹80.00',
      'Thank you!',
    ]) {
      expect(text).toContain(part);
    }
    expect(text).not.toContain('CGST @ 9%');
    expect(text).toMatch(/14 Dec 2026/);
  });

  it('shows no change row when nothing was tendered, and a refund with the minus sign', () => {
    const text = receiptText(bill({ status: 'partially_refunded', paidMinor: 42000, payments: [payment('Card', 42000), { ...payment('Card', 5000), kind: 'refund' }] })).textContent!;
    expect(text).not.toContain('Change');
    expect(text).toContain('Refund (Card)−₹50.00');
  });

  it.each([
    ['a duplicate of a cancelled bill', { status: 'void', cancelledAt: '2026-12-14T13:00:00Z' }, true, 'CANCELLED — TAX INVOICE (DUPLICATE)'],
    ['a voided bill', { status: 'void' }, false, 'VOID — TAX INVOICE'],
    ['an unpaid bill', {}, false, 'TAX INVOICE'],
  ] as const)('title of %s', (_name, fields, duplicate, title) => {
    const receipt = receiptText(bill(fields as Partial<Bill>), { duplicate });
    expect(within(receipt).getByText(title, { exact: true })).toBeTruthy();
  });

  it('tolerates a bill without address, phone, GSTIN, bill number, merged bills or platform reference', () => {
    const sparse = bill({ billNo: null, mergedFrom: null, platformRef: null, receipt: { restaurantName: 'Saffron Table', footer: '' } });
    const absent = { ...sparse } as Partial<Bill>;
    delete absent.billNo;
    delete absent.mergedFrom;
    delete absent.platformRef;
    for (const b of [sparse, absent as Bill]) {
      const text = receiptText(b).textContent!;
      expect(text).not.toMatch(/Ph:|GSTIN|Bill No\.|Merged|undefined|null/);
      expect(text).toContain('Not paid yet');
      document.body.innerHTML = '';
    }
  });

  it('draws the UPI QR of an unpaid bill as an image, never as live markup', () => {
    const hostile = '<svg xmlns="http://www.w3.org/2000/svg"><script>window.hacked=1</script><rect width="9" height="9"/></svg>';
    const receipt = receiptText(bill(), { upi: upiRequest({ qrSvg: hostile, amountMinor: 42000, vpa: 'saffrontable@okaxis', reference: 'ST00041-1' }) });
    const qr = within(receipt).getByRole('img', { name: 'UPI QR code' }) as HTMLImageElement;
    expect(qr.tagName).toBe('IMG');
    expect(qr.src.startsWith('data:image/svg+xml')).toBe(true);
    expect(receipt.querySelector('svg, script')).toBeNull();
    expect(receipt.textContent).toContain('Scan this QR code to pay with any UPI app:');
    expect(receipt.textContent).toContain('₹420.00 to saffrontable@okaxis');
    expect(receipt.textContent).toContain('Ref ST00041-1');
  });

  it('a gateway QR says "via"; a paid bill shows no QR block', () => {
    expect(receiptText(bill(), { upi: upiRequest({ provider: 'paynest', vpa: 'PayNest' }) }).textContent).toContain('via PayNest');
    document.body.innerHTML = '';
    expect(receiptText(bill({ status: 'paid', paidMinor: 42000, dueMinor: 0 }), { upi: upiRequest() }).textContent).not.toContain('Scan this QR');
  });
});

describe('ReceiptPrintout', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('puts the receipt beside the screen, prints after 50 ms and reports done; removed early it prints nothing', () => {
    vi.useFakeTimers();
    const print = vi.fn();
    vi.stubGlobal('print', print);
    const done = vi.fn();
    const { container, unmount } = render(<ReceiptPrintout bill={bill()} duplicate done={done} />);
    const area = document.body.querySelector(':scope > .print-area')!;
    expect(container.contains(area)).toBe(false);
    expect(area.textContent).toContain('TAX INVOICE (DUPLICATE)');
    act(() => vi.advanceTimersByTime(50));
    expect(print).toHaveBeenCalledTimes(1);
    act(() => void window.dispatchEvent(new Event('afterprint')));
    expect(done).toHaveBeenCalledTimes(1);
    unmount();

    const early = render(<ReceiptPrintout bill={bill()} done={done} />);
    act(() => vi.advanceTimersByTime(30));
    early.unmount();
    act(() => vi.advanceTimersByTime(100));
    expect(print).toHaveBeenCalledTimes(1);
    expect(document.body.querySelector('.print-area')).toBeNull();
  });
});
