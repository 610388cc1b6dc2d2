import { useEffect, useState } from 'react';
import { apiObject, pathPart } from '../api/client';
import { formatMoney } from '../ui/money';

/** What the credit box reads of a customer (GET /api/v1/customers/{id}). */
interface CreditCustomer {
  name: string;
  balanceMinor: number;
  /** Null: no limit. */
  creditLimitMinor: number | null;
  creditEnabled: boolean;
}

const loadCustomer = (id: string) => apiObject<{ customer: CreditCustomer }>('GET', `/api/v1/customers/${pathPart(id)}`);

/** The customer's account beside a credit payment; nothing until loaded or when the load fails. */
export function CreditBox({ customerId, amount }: { customerId: string; amount: number }) {
  const [customer, setCustomer] = useState<{ id: string; value: CreditCustomer } | null>(null);
  useEffect(() => {
    let current = true;
    loadCustomer(customerId).then(
      (answer) => {
        if (current && answer.customer && typeof answer.customer === 'object') setCustomer({ id: customerId, value: answer.customer });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [customerId]);

  const c = customer?.id === customerId ? customer.value : null;
  if (!c) return null;
  const after = c.balanceMinor + amount;
  const over = c.creditLimitMinor !== null && after > c.creditLimitMinor;
  const warn = !c.creditEnabled || over;
  return (
    <section className={`credit-box${warn ? ' credit-box--warn' : ''}`} aria-label="Credit account">
      <p className="credit-box__name">{c.name}</p>
      <dl className="credit-box__figures">
        <div>
          <dt>Owes now</dt>
          <dd>{formatMoney(c.balanceMinor)}</dd>
        </div>
        <div>
          <dt>Limit</dt>
          <dd>{c.creditLimitMinor === null ? 'No limit' : formatMoney(c.creditLimitMinor)}</dd>
        </div>
        <div>
          <dt>After this bill</dt>
          <dd>{formatMoney(after)}</dd>
        </div>
      </dl>
      {!c.creditEnabled && <p>Credit is switched off for this customer.</p>}
      {over && <p>This is over the credit limit.</p>}
    </section>
  );
}
