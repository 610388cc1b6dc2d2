import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { afterPageTimers } from './browser.ts';

/** The chevron opens the list; Escape closes it and nothing else; the next Escape asks, and Escape again cancels. */
export async function escapeClosesTheGuestsList(p: Page, touch: boolean): Promise<void> {
  const how = touch ? 'touch' : 'mouse';
  const chevron = p.getByRole('button', { name: 'Choose the number of guests' });
  await (touch ? chevron.tap() : chevron.click());
  const list = p.getByRole('listbox', { name: 'Number of guests' });
  await list.waitFor();
  await p.keyboard.press('Escape');
  await list.waitFor({ state: 'hidden' });
  await afterPageTimers(p, 300);
  assert.equal(await p.getByRole('alertdialog', { name: 'Close Tavolen' }).count(), 0, `the first Escape asks to close the program (${how})`);
  await p.keyboard.press('Escape');
  await p.getByRole('alertdialog', { name: 'Close Tavolen' }).waitFor();
  await p.keyboard.press('Escape');
  await p.getByRole('alertdialog', { name: 'Close Tavolen' }).waitFor({ state: 'hidden' });
  assert.equal(await list.count(), 0);
}
