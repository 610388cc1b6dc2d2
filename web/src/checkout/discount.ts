/** The discount form's rules: percent to basis points, the start state, and when "Apply" may run. */
import type { AdjustBillRequest, Bill, DiscountChoice } from '../api/contract/bills';
import { minorToPlain, parseMoney } from '../ui/money';

export type DiscountMode = 'none' | 'percent' | 'amount' | 'voucher';

/**
 * A typed percent as basis points, worked out on the digits so that 1.005
 * gives 100.5 bp and rounds half up to 101 (floating point would give 100).
 * Null unless the text is a plain decimal above 0 and at most 100 whose
 * basis points are above 0.
 */
export function percentToBp(text: string): number | null {
  const match = /^(\d+)(?:\.(\d+))?$/u.exec(text.trim());
  if (!match) return null;
  const whole = match[1].replace(/^0+(?=\d)/u, '');
  const fraction = match[2] ?? '';
  // More than 100 percent, however many digits.
  if (whole.length > 3 || Number(whole) > 100 || (Number(whole) === 100 && /[1-9]/u.test(fraction))) return null;
  const bp = Number(whole) * 100 + Number(fraction.slice(0, 2).padEnd(2, '0')) + (Number(fraction[2] ?? '0') >= 5 ? 1 : 0);
  return bp > 0 ? bp : null;
}

/** The discount to send for a percent or an amount, or null when the value does not pass. */
export function discountChoice(mode: DiscountMode, value: string, reason: string): DiscountChoice | null {
  const why = reason.trim() || 'Discount given';
  if (mode === 'percent') {
    const bp = percentToBp(value);
    return bp === null ? null : { kind: 'percent', value: bp, reason: why };
  }
  if (mode === 'amount') {
    const minor = parseMoney(value);
    return minor === null || minor <= 0 ? null : { kind: 'amount', value: minor, reason: why };
  }
  return null;
}

export interface DiscountStart {
  mode: DiscountMode;
  value: string;
  voucher: string;
}

/** Where the form starts for a bill: its voucher, else its discount as an amount, else none. */
export function discountStart(bill: Pick<Bill, 'voucherCode' | 'discountMinor'>): DiscountStart {
  if (bill.voucherCode) return { mode: 'voucher', value: '', voucher: bill.voucherCode };
  if (bill.discountMinor > 0) return { mode: 'amount', value: minorToPlain(bill.discountMinor), voucher: '' };
  return { mode: 'none', value: '', voucher: '' };
}

export interface ApplyState {
  mode: DiscountMode;
  editing: boolean;
  value: string;
  voucher: string;
  serviceTicked: boolean;
  managerNeeded: boolean;
  managerFilled: boolean;
}

/** Whether "Apply" has something to change and nothing missing. */
export function canApply(s: ApplyState, bill: Pick<Bill, 'voucherCode' | 'discountMinor' | 'serviceChargeMinor'>): boolean {
  const billHasDiscount = bill.discountMinor > 0 || !!bill.voucherCode;
  const serviceDiffers = s.serviceTicked !== bill.serviceChargeMinor > 0;
  const changes =
    s.mode === 'none'
      ? billHasDiscount || serviceDiffers
      : (s.editing && (s.mode !== 'voucher' || s.voucher.trim() !== (bill.voucherCode ?? ''))) || serviceDiffers;
  const missing =
    (s.editing && (s.mode === 'percent' || s.mode === 'amount') && s.value.trim() === '') ||
    (s.editing && s.mode === 'voucher' && s.voucher.trim() === '') ||
    (s.managerNeeded && !s.managerFilled);
  return changes && !missing;
}

type Adjusted = Pick<Bill, 'discountMinor' | 'discountReason' | 'voucherCode' | 'serviceChargeMinor'>;

/**
 * Whether a bill read after a lost answer holds what an adjust sent. An adjust
 * sets the bill's discount rather than adding to it, so a bill as asked is
 * done. A percent's amount is the main PC's to work out: it shows as a
 * discount with the reason sent that changed since the press (or one that
 * stood as sent while only the service charge was to change).
 */
export function adjustShows(before: Adjusted, now: Adjusted, sent: AdjustBillRequest): boolean {
  if (now.serviceChargeMinor > 0 !== sent.serviceCharge) return false;
  if (sent.voucherCode) return (now.voucherCode ?? '').toUpperCase() === sent.voucherCode.toUpperCase();
  if (now.voucherCode) return false;
  const d = sent.discount;
  if (!d) return now.discountMinor === 0;
  if (now.discountReason !== d.reason || now.discountMinor <= 0) return false;
  if (d.kind === 'amount') return now.discountMinor === d.value;
  const discountMoved = now.discountMinor !== before.discountMinor || now.discountReason !== before.discountReason || !!before.voucherCode;
  return discountMoved || before.serviceChargeMinor > 0 !== sent.serviceCharge;
}
