/** The payment form's rules: which methods, which amounts, what change. All money in minor units. */
import type { PaymentLine, PaymentMethod } from '../api/contract/bills';
import { formatMoney, minorToPlain, parseMoney } from '../ui/money';

export type Preferred = 'credit' | 'rider' | null;

/** The active methods this user may take for this order, in the configuration's order. */
export function offeredMethods(
  methods: readonly PaymentMethod[],
  can: (permission: string) => boolean,
  creditAllowed: boolean,
  riderAllowed: boolean,
): PaymentMethod[] {
  const cash = can('bills.pay_cash');
  const upi = can('bills.pay_upi');
  return methods.filter((m) => {
    if (!m.isActive) return false;
    if (m.kind === 'cash' && !(cash || !upi)) return false;
    if ((m.kind === 'upi' || m.kind === 'card') && !(upi || !cash)) return false;
    if ((m.isCredit || m.isWallet || m.isLoyalty) && !creditAllowed) return false;
    if (m.isRider && !riderAllowed) return false;
    return true;
  });
}

export function initialMethod(offered: readonly PaymentMethod[], preferred: Preferred): PaymentMethod | null {
  if (preferred === 'credit') {
    const credit = offered.find((m) => m.isCredit);
    if (credit) return credit;
  }
  if (preferred === 'rider') {
    const rider = offered.find((m) => m.isRider);
    if (rider) return rider;
  }
  return offered.find((m) => !m.isRider) ?? null;
}

/** A typed amount: the typed value when the field is not blank (null when it does not read), else the whole due. */
export function typedOrDue(text: string, due: number): number | null {
  return text.trim() === '' ? due : parseMoney(text);
}

/** Typed text as minor units, or null for a blank or unreadable text. */
export const typedMoney = (text: string): number | null => (text.trim() === '' ? null : parseMoney(text));

/** Change to give back: cash only, shown when above 0. */
export function changeToReturn(method: PaymentMethod | null, amount: number | null, received: number | null): number {
  if (method?.kind !== 'cash' || amount === null || received === null) return 0;
  return Math.max(0, received - amount);
}

const STEPS = [10_000, 20_000, 50_000, 200_000];

/** The cash chips: the amount and its round-ups to ₹100, ₹200, ₹500 and ₹2,000, no repeats, rising, at most four. */
export function quickCash(amount: number): number[] {
  const values = [amount, ...STEPS.map((step) => Math.ceil(amount / step) * step)];
  return [...new Set(values)].sort((a, b) => a - b).slice(0, 4);
}

export const chipText = (minor: number) => minorToPlain(minor);

export interface PayInput {
  method: PaymentMethod | null;
  amountText: string;
  receivedText: string;
  referenceText: string;
  due: number;
}

/** One payment line for Pay, or the message of the first check that fails. Nothing due: no line. */
export function payLine(input: PayInput): { line: PaymentLine | null } | { error: string } {
  const { method, due } = input;
  if (due <= 0) return { line: null };
  if (!method) return { error: 'Choose a payment method.' };
  const amount = typedOrDue(input.amountText, due);
  if (amount === null || amount <= 0) return { error: 'Enter an amount.' };
  if (amount > due) return { error: `Only ${formatMoney(due)} is left to pay.` };
  const received = method.kind === 'cash' ? typedMoney(input.receivedText) : null;
  if (received !== null && received < amount) return { error: 'Cash received is less than the amount.' };
  const line: PaymentLine = { methodId: method.id, amountMinor: amount };
  if (received !== null && received > 0) line.tenderedMinor = received;
  const reference = input.referenceText.trim();
  if (reference !== '' && method.kind !== 'cash') line.reference = reference;
  return { line };
}

/** The Save credit line: the whole due, or the typed amount while the credit method itself is chosen. */
export function creditLine(credit: PaymentMethod, chosen: PaymentMethod | null, amountText: string, due: number): { line: PaymentLine } | { error: string } {
  let amount = due;
  if (chosen?.id === credit.id && amountText.trim() !== '') {
    const typed = parseMoney(amountText);
    if (typed === null || typed <= 0) return { error: 'Enter an amount.' };
    if (typed > due) return { error: `Only ${formatMoney(due)} is left to pay.` };
    amount = typed;
  }
  return { line: { methodId: credit.id, amountMinor: amount } };
}

/** The second field of a method: cash received, a reference, or none for credit. */
export function secondField(method: PaymentMethod | null): { id: string; label: string } | null {
  if (!method || method.isCredit) return null;
  if (method.kind === 'cash') return { id: 'pay-tendered', label: 'Cash received' };
  if (method.kind === 'upi') return { id: 'pay-reference', label: 'UPI reference (optional)' };
  return { id: 'pay-reference', label: 'Card last 4 / ref (optional)' };
}
