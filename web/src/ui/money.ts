export interface Currency {
  code: string;
  decimals: number;
  locale: string;
}

export const CURRENCY: Currency = { code: 'INR', decimals: 2, locale: 'en-IN' };

type Formatter = ((value: number) => string) | null;
const formatters = new Map<string, Formatter>();

function moneyFormatter(currency: Currency): Formatter {
  const key = `${currency.locale}|${currency.code}|${currency.decimals}`;
  if (formatters.has(key)) return formatters.get(key)!;
  let formatter: Formatter;
  try {
    const intl = new Intl.NumberFormat(currency.locale, {
      style: 'currency',
      currency: currency.code,
      minimumFractionDigits: currency.decimals,
      maximumFractionDigits: currency.decimals,
    });
    formatter = (value) => intl.format(value);
  } catch {
    formatter = null;
  }
  formatters.set(key, formatter);
  return formatter;
}

/** Minor units as rupees: ₹1,23,456.78. */
export function formatMoney(minor: number, currency: Currency = CURRENCY): string {
  const value = minor / 10 ** currency.decimals;
  const formatter = moneyFormatter(currency);
  return formatter ? formatter(value) : value.toFixed(currency.decimals);
}

/** Typed amount to minor units; null when the text is not an amount. */
export function parseMoney(text: string, decimals = CURRENCY.decimals): number | null {
  const cleaned = text.replace(/[,\s₹]/gu, '');
  const match = /^(\d+)(?:\.(\d+))?$/.exec(cleaned);
  if (!match) return null;
  const fraction = match[2] ?? '';
  if (fraction.length > decimals) return null;
  const value = Number(match[1]) * 10 ** decimals + Number(fraction.padEnd(decimals, '0') || '0');
  return Number.isSafeInteger(value) ? value : null;
}

export function minorToPlain(minor: number): string {
  return (minor / 100).toFixed(2);
}

let percentFormat: Intl.NumberFormat | null = null;

export function percentFromBp(bp: number): string {
  percentFormat ??= new Intl.NumberFormat('en-IN', { maximumFractionDigits: 2 });
  return `${percentFormat.format(bp / 100)}%`;
}
