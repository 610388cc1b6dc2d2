import type { Customer } from '../api/contract/customers';
import { formatMoney, parseMoney } from '../ui/money';

export const CREDIT_LIMIT_ERROR = 'Enter a valid credit limit, for example 5000 (or leave it empty for no limit).';

/** The muted note after a match: credit, then what they owe or how often they ordered. */
export function customerNote(c: Pick<Customer, 'creditEnabled' | 'balanceMinor' | 'orderCount'>): string {
  const owes = c.balanceMinor > 0 ? `owes ${formatMoney(c.balanceMinor)}` : `${c.orderCount} ${c.orderCount === 1 ? 'order' : 'orders'}`;
  return `${c.creditEnabled ? 'credit · ' : ''}${owes}`;
}

/** A search with a digit in it is taken as the new customer's phone. */
export const phoneFromSearch = (search: string) => (/\d/u.test(search) ? search : '');

export type CreditMembers = { creditEnabled: boolean; creditLimitMinor: number } | { creditEnabled: boolean; noCreditLimit: true };

/** The credit members of a new customer, or null when a limit is typed that is not an amount. */
export function creditMembers(enabled: boolean, limitText: string): CreditMembers | null {
  if (!enabled || limitText.trim() === '') return { creditEnabled: enabled, noCreditLimit: true };
  const limit = parseMoney(limitText);
  return limit === null ? null : { creditEnabled: true, creditLimitMinor: limit };
}
