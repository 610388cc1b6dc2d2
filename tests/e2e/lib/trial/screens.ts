// What a station's page shows, read in one go: which screen is up, what its
// checkout says and offers, and every notice outside it (the Money to check
// dock, the sign-in page's notices and lists, the kitchen's alerts).

import type { Page } from 'playwright-core';
import type { CheckoutSight, Sight, StationName } from './record.ts';
import type { Who } from './steps.ts';

type Seen = Pick<Sight, 'view' | 'checkout' | 'notices'>;

/** Runs in the page. */
function readScreen(): Seen {
  const text = (el: Element) => (el.textContent ?? '').replace(/\s+/g, ' ').trim();
  const texts = (els: Element[]) => {
    const list: string[] = [];
    for (const el of els) {
      const t = text(el);
      if (t && !list.includes(t)) list.push(t);
    }
    return list;
  };
  // A notice is the outermost element that says something as one (an alert, a status, a note); a list says each entry apart.
  const units = (els: Element[]) =>
    els
      .filter((el) => !els.some((other) => other !== el && other.contains(el)))
      .flatMap((el) => (el.tagName === 'UL' || el.tagName === 'OL' ? Array.from(el.querySelectorAll('li')) : [el]));
  const root = document.documentElement;
  const view: Seen['view'] = document.querySelector('.signin[aria-label="Login Form"]')
    ? 'signin'
    : root.hasAttribute('data-cashier-control')
      ? 'cashier'
      : document.querySelector('.kitchen')
        ? 'kitchen'
        : /Cannot reach the main PC/.test(document.body.textContent ?? '')
          ? 'unreachable'
          : 'other';
  const box = document.querySelector('.dialog.checkout');
  let checkout: CheckoutSight | null = null;
  if (box) {
    const title = box.getAttribute('aria-label') ?? '';
    const invoice = /^(?:Bill|Paid ·) (\S+\/\S+)$/.exec(title)?.[1] ?? null;
    const said = units(Array.from(box.querySelectorAll('[role=alert], [role=status], [role=note], .notice, .lost-payment, .pay-form__held, .checkout__note, .qr-panel__last, h2, h3, h4'))).filter(
      (el) => !el.classList.contains('error-text'),
    );
    const offers = Array.from(box.querySelectorAll('button')).filter((b) => {
      if ((b as HTMLButtonElement).disabled) return false;
      const t = text(b);
      return /^Pay ₹/.test(t) || t === 'Save credit' || /^Show .*QR$/.test(t) || t === 'New QR' || t === 'Verify payment';
    });
    checkout = { title, invoiceNumber: invoice, errors: texts(Array.from(box.querySelectorAll('.error-text'))), texts: texts(said), takesMoney: offers.length > 0 };
  }
  const outside = units(Array.from(document.querySelectorAll('[role=alert], [role=status], [role=note], .notice, .notice-dock__line'))).filter(
    (el) => !(box && box.contains(el)) && !el.closest('.server-status, .status-bar, footer'),
  );
  return { view, checkout, notices: texts(outside) };
}

/** What the page shows now; a page that cannot be read (closed, navigating) shows nothing. */
export async function look(page: Page, station: StationName, step: number, who: Who | null): Promise<Sight> {
  let seen: Seen;
  try {
    seen = await page.evaluate(readScreen);
  } catch {
    seen = { view: 'other', checkout: null, notices: [] };
  }
  return { at: Date.now(), step, station, who: seen.view === 'signin' ? null : who, ...seen };
}
