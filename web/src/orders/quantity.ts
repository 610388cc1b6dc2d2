import { parseMoney } from '../ui/money';

export const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/**
 * What the quantity box makes of typed text: only digits stay; a number above
 * the maximum becomes the maximum (1500 gives 999, not the cut-off 150); an
 * empty text keeps the value until the field is left.
 */
export function typedQuantity(typed: string, value: number, min: number, max: number): { text: string; value: number } {
  const digits = typed.replace(/\D/g, '');
  if (digits === '') return { text: '', value };
  const number = Number(digits);
  if (number > max) return { text: String(max), value: max };
  return { text: String(number), value: clamp(number, min, max) };
}

/** Highest rate a cashier may type: one crore rupees. */
export const MAX_RATE_MINOR = 100_000_000;

/** A typed rate for one unit: minor units, or null unless above 0 and at most the limit. */
export function parseRate(text: string): number | null {
  const minor = parseMoney(text);
  return minor !== null && minor > 0 && minor <= MAX_RATE_MINOR ? minor : null;
}
