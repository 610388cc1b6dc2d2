import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { bill } from '../../test/billFixtures';
import { envelope, fakeServer } from '../../test/fakeServer';
import { order } from '../../test/orderFixtures';
import { MakeBillForm } from './MakeBillForm';

// The bill a press made, shown to take money only as the main PC holds it now.
const made = bill({ id: 'b1', invoiceNumber: 'ST/0042' });
const LOST = envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('MakeBillForm', () => {
  it.each([
    // Answered at once: the answer is the bill as it is now.
    ['answered at once, the bill unread after: the answer is shown', [{ body: made }], true],
    // Answered on the repeat, with the bill as first made: it may have been paid or voided since.
    ['answered on the repeat, the bill unread after: not shown, said', [LOST, { body: made }], false],
  ])('%s', async (_name, answers, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const queue = [...answers];
    let readable = false;
    fakeServer({
      'POST /api/v1/orders/o1/bill': () => queue.shift() ?? { body: made },
      'GET /api/v1/bills/b1': () => (readable ? { body: { ...made, status: 'void' } } : LOST),
    });
    const onMade = vi.fn();
    render(<MakeBillForm order={order({ id: 'o1' })} confirm={false} onCancel={() => undefined} onMade={onMade} />);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    if (shown) {
      expect(onMade).toHaveBeenCalledWith(made);
      return;
    }
    expect(onMade).not.toHaveBeenCalled();
    screen.getByText(
      'Bill ST/0042 was made by this press, but it could not be read again: it may have changed since at another till (paid, voided or taken back). Try again reads it before any money is taken.',
    );
    // Read again, the bill is void since: said, nothing to take money on.
    readable = true;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(onMade).not.toHaveBeenCalled();
    screen.getByText(/^Bill ST\/0042, made by this press, is void now/);
  });
});
