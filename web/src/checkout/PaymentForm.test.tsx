import { fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { expect, it, vi } from 'vitest';
import type { Bill } from '../api/contract/bills';
import { ALL_BILL_RIGHTS, bill, checkoutWrapper, config, payment } from '../../test/billFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import { BILL_CHANGED } from './paymentAnswer';
import { PaymentForm } from './PaymentForm';

const screenBill: { show: (b: Bill) => void } = { show: () => undefined };

function Form() {
  const [shown, setShown] = useState(() => bill());
  useEffect(() => {
    screenBill.show = setShown;
  }, []);
  const none = vi.fn();
  return (
    <PaymentForm
      bill={shown}
      config={config()}
      creditAllowed={false}
      customerId={null}
      riderAllowed={false}
      preferred={null}
      upiQr={false}
      gateways={[]}
      estimate={null}
      discountSlot={null}
      onPaid={none}
      onVoided={none}
      onItemsReopened={none}
      onPrint={none}
      onPrintKot={none}
      onUpiChange={none}
      onUpiPaid={none}
      onAdjusted={none}
    />
  );
}

it('a lost payment whose bill changed just before its failure landed says the bill changed', async () => {
  // The failure lands right after the changed bill is drawn, before React's
  // later effects run: the form must already compare with the bill drawn.
  let fail: () => void = () => undefined;
  fakeFetch((call) =>
    call.method === 'POST' ? new Promise((resolve) => (fail = () => resolve({ status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } }))) : { body: bill() },
  );
  const { container } = render(<Form />, { wrapper: checkoutWrapper(ALL_BILL_RIGHTS) });
  fireEvent.change(await screen.findByLabelText('Amount'), { target: { value: '100' } });
  fireEvent.click(screen.getByRole('button', { name: /^Pay ₹/ }));
  const drawn = new MutationObserver(() => {
    if (!container.textContent?.includes('₹320.00')) return;
    drawn.disconnect();
    fail();
  });
  drawn.observe(container, { subtree: true, childList: true, characterData: true });
  screenBill.show(bill({ paidMinor: 10000, dueMinor: 32000, payments: [payment('Card', 10000)] }));
  // Says whether the payment sent is on the bill: a card payment came in, not this cash one.
  expect(await screen.findByText(`${BILL_CHANGED} ₹100.00 Cash is not on the bill.`)).toBeTruthy();
});
