import type { KeyboardEvent } from 'react';
import type { Bill, BillPayment, BillStatus, BillSummary } from '../api/contract/bills';
import { ownTotalSince, totalsText, type SincePress } from '../api/lostAnswer';
import type { ShiftReport } from '../api/contract/shifts';
import { stillOpen } from '../shifts/ownShift';
import { formatMoney } from '../ui/money';

export const STATUS_LABELS: Record<BillStatus, string> = {
  unpaid: 'Unpaid',
  paid: 'Paid',
  void: 'Void',
  partially_refunded: 'Part refunded',
  refunded: 'Refunded',
};

/** The label of a bill in the Classic list and the bill view: a cancelled invoice and a merged bill say so. */
export function billLabel(bill: Pick<BillSummary, 'status'> & { cancelled: boolean; merged: boolean }): string {
  if (bill.cancelled) return 'Cancelled';
  if (bill.merged) return 'Merged';
  return STATUS_LABELS[bill.status] ?? bill.status;
}

export const summaryOfBill = (bill: Bill) => ({ status: bill.status, cancelled: bill.cancelledAt !== null && bill.cancelledAt !== undefined, merged: !!bill.mergedInto });

/** The query of GET /api/v1/bills: a search covers all days, so the day goes only with a blank search. */
export function billsQuery(date: string, search: string): string {
  const query = new URLSearchParams();
  if (search) query.set('search', search);
  if (date && search.trim() === '') query.set('date', date);
  const text = query.toString();
  return text ? `?${text}` : '';
}

/** Classic's count: what came in, net of refunds, from bills that are neither void nor unpaid. */
export function takenMinor(bills: readonly BillSummary[]): number {
  return bills.filter((b) => b.status !== 'void' && b.status !== 'unpaid').reduce((sum, b) => sum + b.totalMinor - b.refundedMinor, 0);
}

/** Modern's "GRAND TOTAL": the selected bills of the current list that are not void, unpaid ones included; null without a selection. */
export function grandTotalMinor(bills: readonly BillSummary[], selected: ReadonlySet<string>): number | null {
  if (selected.size === 0) return null;
  return bills.filter((b) => selected.has(b.id) && b.status !== 'void').reduce((sum, b) => sum + b.totalMinor - b.refundedMinor, 0);
}

export const countText = (n: number) => `${n} ${n === 1 ? 'bill' : 'bills'}`;

/** "dine_in" → "dine-in" (Classic's order column); Modern's "Type" column names the kinds. */
export const kindWithHyphen = (kind: string) => kind.replace('_', '-');
const KIND_NAMES: Record<string, string> = { dine_in: 'Dine In', takeaway: 'Takeaway', delivery: 'Delivery' };
export const kindName = (kind: string) => KIND_NAMES[kind] ?? kind.replace('_', ' ');

const TIME = new Intl.DateTimeFormat('en-IN', { hour: '2-digit', minute: '2-digit' });
export function billTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : TIME.format(date);
}

export const PAGE_SIZE = 10;

/** The page shown: the chosen one, or the last one when the list became shorter. */
export function shownPage(chosen: number, count: number): number {
  const last = Math.max(1, Math.ceil(count / PAGE_SIZE));
  return Math.min(Math.max(1, chosen), last);
}

/** What is left to refund on a bill. */
export const refundableMinor = (bill: Pick<Bill, 'paidMinor' | 'refundedMinor'>) => bill.paidMinor - bill.refundedMinor;

/** Opens a row with Enter or Space as a click would. */
export const rowKeys = (open: () => void) => (event: KeyboardEvent) => {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  event.preventDefault();
  open();
};

const refundsOf = (bill: Pick<Bill, 'payments'>) => bill.payments.filter((p) => p.kind === 'refund');

/** A refund as the note lists it: "₹20.00 Cash refund". */
export const refundText = (p: Pick<BillPayment, 'amountMinor' | 'methodName'>) => `${formatMoney(p.amountMinor)} ${p.methodName} refund`;

type RefundFigures = Pick<Bill, 'payments' | 'refundedMinor'>;
type AskedRefund = Pick<BillPayment, 'amountMinor' | 'methodName'>;

/**
 * What a refund whose answer was lost left on the bill, from the bill at the
 * press and now: no new refund, or the new refunds with the refunded total at
 * the press and now. A bill's refunds do not say who made them, so even
 * exactly the one asked for may be another person's: never taken as done.
 */
export function refundsSince(before: RefundFigures, now: RefundFigures, asked: AskedRefund): SincePress<never> {
  const known = new Set(refundsOf(before).map((p) => p.id));
  const fresh = refundsOf(now).filter((p) => !known.has(p.id));
  const rose = now.refundedMinor - before.refundedMinor;
  if (fresh.length === 0 && rose === 0) return { kind: 'nothing' };
  const listed = fresh.length > 0 ? `Since you pressed: ${fresh.map(refundText).join(', ')}. ` : '';
  const totals = totalsText(REFUNDED_LABEL, before.refundedMinor, now.refundedMinor);
  const alike = fresh.length === 1 && fresh[0].methodName === asked.methodName && fresh[0].amountMinor === asked.amountMinor && rose === asked.amountMinor;
  return { kind: 'unsure', told: listed + totals + (alike ? ` ${ANYONES_REFUND}` : '') };
}

export const REFUNDED_LABEL = 'Refunded on this bill';
const ANYONES_REFUND = 'A refund made by anyone looks the same on the bill: check with the staff before you refund again.';

/** What a refund's or a tip's lost answer is judged by: the bill, and the presser's own open shift when they have one. */
export interface BillAndShift {
  bill: Bill;
  shift: ShiftReport | null;
}

const shiftRefunds = (report: ShiftReport, methodName: string) => report.methods.find((m) => m.methodName === methodName)?.refundsMinor ?? 0;

/**
 * A refund is recorded on the shift of whoever presses it, so the presser's
 * own shift settles a lost answer: unchanged means not made, whatever another
 * person refunded on the bill meanwhile; changed may be this press or the
 * same person on another screen, and is told with the figures. Without an
 * open shift (or once it closed) only the bill can tell.
 */
export function refundSince(before: BillAndShift, now: BillAndShift, asked: AskedRefund): SincePress<never> {
  const [was, is] = [before.shift, now.shift];
  if (was === null || is === null || !stillOpen(is)) return refundsSince(before.bill, now.bill, asked);
  return ownTotalSince(`Refunds by ${asked.methodName} on your shift`, shiftRefunds(was, asked.methodName), shiftRefunds(is, asked.methodName), asked.amountMinor);
}

export const TIPS_LABEL = 'Tips on this bill';
const ANYONES_TIP = 'A tip saved by anyone looks the same on the bill: check with the staff before you save it again.';

/**
 * A cash tip is counted in the presser's own drawer, so their open shift
 * settles its lost answer as for a refund. Any other tip shows only on the
 * bill, where anyone's identical tip looks the same: told, never done.
 */
export function tipSince(before: BillAndShift, now: BillAndShift, asked: { amountMinor: number; cash: boolean }): SincePress<never> {
  const [was, is] = [before.shift, now.shift];
  if (asked.cash && was !== null && is !== null && stillOpen(is)) return ownTotalSince('Cash tips on your shift', was.cashTipsMinor ?? 0, is.cashTipsMinor ?? 0, asked.amountMinor);
  const [tipsThen, tipsNow] = [before.bill.tipsMinor ?? 0, now.bill.tipsMinor ?? 0];
  if (tipsNow === tipsThen) return { kind: 'nothing' };
  const told = totalsText(TIPS_LABEL, tipsThen, tipsNow);
  return { kind: 'unsure', told: tipsNow - tipsThen === asked.amountMinor ? `${told} ${ANYONES_TIP}` : told };
}
