import type { Locator, Page } from 'playwright-core';
import { afterPageTimers, eventually } from './browser.ts';

// Where a cashier goes in Cashier Control, in both looks, as the browser tests find it.

export type Look = 'classic' | 'modern';

export const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
export const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
export const tableCard = (page: Page, name: string) =>
  page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
export const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
export const keyboard = (page: Page) => page.getByRole('dialog', { name: 'On-screen keyboard' });

/** Opens a table's order from the floor (Classic: Dine-in tab; Modern: Home), pressed as `press` does. */
export async function openTable(p: Page, look: Look, table: string, press: (l: Locator) => Promise<void>): Promise<void> {
  if (look === 'classic') {
    await tab(p, 'Dine-in').click();
    await press(tableCard(p, table));
  } else {
    await nav(p, 'Home').click();
    await press(p.getByRole('button', { name: new RegExp(`^${table}\\b`) }).first());
  }
  await panel(p).locator('.order-card__title', { hasText: new RegExp(`^Table ${table}$`) }).waitFor();
}

/** The keyboard from the menu's search; by mouse it is switched on first, a finger on the field switches it on. Answers the field. */
export async function keyboardFromSearch(p: Page, touch: boolean): Promise<Locator> {
  if (!touch && (await p.getByRole('button', { name: 'On-screen keyboard' }).getAttribute('aria-pressed')) !== 'true') {
    await p.getByRole('button', { name: 'On-screen keyboard' }).click();
  }
  const search = p.getByLabel('Search menu');
  await (touch ? search.tap() : search.click());
  await keyboard(p).waitFor();
  await afterPageTimers(p, 500);
  return search;
}

/**
 * The bill view of an order's bill, found in the Classic bills list by the order's number: the demo's bills may lie
 * on the day before, seen from the browser.
 */
export async function openBillByNumber(page: Page, orderNumber: number): Promise<Locator> {
  await page.getByPlaceholder(/Invoice or order number/).fill(String(orderNumber));
  // The search's own list first: a row of the day's list may go from under the click.
  await eventually(() => page.locator('.bills-table__row').count(), (n) => n === 1);
  await page.locator('.bills-table__row', { hasText: `#${orderNumber} ` }).click();
  const view = page.locator('.dialog.bill-view');
  await view.getByText('TAX INVOICE', { exact: false }).first().waitFor();
  return view;
}
