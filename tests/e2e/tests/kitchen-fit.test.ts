import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { openOrder, staffApi } from '../lib/api.ts';
import { resizeTo, screenshot } from '../lib/browser.ts';
import { boxOf, cutTexts, overlaps, reachable } from '../lib/measure.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { pairedStation, signIn } from '../lib/station.ts';

// The Kitchen display's bar and card heads on a Kitchen PC, from the till's
// 1366×768 down to a small 800×600 screen, with many kitchen sections.

const LONG_NAME = 'Venkatanarasimharajuvaripeta Srinivasa Raghavendra';
const EXTRA_SECTIONS = ['Chaat counter', 'Chinese wok', 'Dosa station', 'Grill', 'Juice bar', 'Pastry', 'Salad bar', 'Soup kettle', 'Live counter'];

describe('the Kitchen display on a crowded kitchen', () => {
  const station = pairedStation({ kind: 'kitchen' });

  it('the bar keeps to one or two rows with 13 sections, every tab reachable and clear of the counts', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const cashier = await staffApi('priya');
    const order = await openOrder(cashier, { orderType: 'takeaway', source: 'direct', customerName: LONG_NAME, items: [{ menuItemId: 'it-samosa', quantity: 1 }] });
    assert.equal((await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).status, 200);

    const page = await station.newPage({ hasTouch: true });
    // The restaurant's menu with more sections than the demo's (the main PC's answer, with sections added).
    await page.route('**/api/v1/menu', async (route) => {
      const answer = await route.fetch();
      const menu = await answer.json();
      menu.sections.push(...EXTRA_SECTIONS.map((name, i) => ({ id: `ks-extra-${i}`, name, isActive: true, showOnDisplay: true })));
      await route.fulfill({ response: answer, json: menu });
    });
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn(page, 'u-kitchen');
    const tabs = page.getByRole('group', { name: 'Kitchen section' }).getByRole('button');
    await tabs.filter({ hasText: 'Live counter' }).waitFor();
    assert.equal(await tabs.count(), 14);
    const card = page.getByRole('article').filter({ hasText: LONG_NAME });
    await card.waitFor();

    for (const [width, height] of [
      [1366, 768],
      [1920, 1080],
      [1100, 768],
      [860, 700],
      [700, 600],
      [800, 600],
    ] as const) {
      await resizeTo(page, width, height);
      const at = `at ${width}×${height}`;
      const [bar, tab] = await Promise.all([boxOf(page.locator('.kbar')), boxOf(tabs.first())]);
      const rows = width > 1700 ? 1 : 2;
      assert.ok(bar.height <= rows * (tab.height + 12) + 16, `the bar is ${Math.round(bar.height)} px ${at}`);
      const cardBox = await boxOf(page.getByRole('article').first());
      assert.ok(cardBox.top < height - 100, `the first ticket starts at ${Math.round(cardBox.top)} ${at}`);
      const counts = page.locator('.kbar__counts');
      if (await counts.isVisible()) {
        assert.equal(overlaps(await boxOf(page.locator('.kbar__sections')), await boxOf(counts)), false, `the tabs run under the counts ${at}`);
      }
      for (const name of ['All', 'Tandoor', 'Live counter']) {
        const one = tabs.filter({ hasText: name });
        await one.scrollIntoViewIfNeeded();
        assert.ok(await reachable(one), `the ${name} tab cannot be pressed ${at}`);
      }
      await tabs.first().scrollIntoViewIfNeeded();
      await card.scrollIntoViewIfNeeded();
      // A name too long for the head's whole width ends in an ellipsis, the age below it.
      const place = card.locator('.kcard__place > span');
      assert.equal(await place.evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis', `the place ${at}`);
      assert.deepEqual(await cutTexts(page, '.kcard__age, .kcard__number'), [], `card head numbers ${at}`);
      const [placeBox, age, number] = await Promise.all([boxOf(place), boxOf(card.locator('.kcard__age')), boxOf(card.locator('.kcard__number'))]);
      assert.ok(age.top >= placeBox.bottom - 1, `the long name is cut while the age stays beside it ${at}`);
      assert.ok(Math.abs(placeBox.top + placeBox.height / 2 - (number.top + number.height / 2)) <= 4, `the name left the number's line ${at}`);
      await screenshot(page, `kitchen-fit-bar-${width}x${height}`);
    }
    await page.getByRole('group', { name: 'Kitchen section' }).getByRole('button', { name: 'Live counter' }).tap();
    assert.equal(await tabs.filter({ hasText: 'Live counter' }).getAttribute('aria-pressed'), 'true');
    await page.context().close();
  });

  it('with the large restaurant, customers’ names in card heads show whole: the age moves below them first', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    for (const touch of [false, true]) {
      const page = await station.newPage({ hasTouch: touch });
      await page.goto(`${PAGE_ORIGIN}/`);
      await signIn(page, 'u-kitchen');
      await page.locator('.kcard__place--name').first().waitFor({ timeout: 15_000 });
      for (const [width, height] of [
        [1366, 768],
        [1280, 800],
        [1920, 1080],
      ] as const) {
        await resizeTo(page, width, height);
        const at = `${touch ? 'touch' : 'mouse'} ${width}×${height}`;
        assert.ok((await page.locator('.kcard__place--name').count()) >= 5, `too few cards by name ${at}`);
        assert.deepEqual(await cutTexts(page, '.kcard__place--name > span, .kcard__age, .kcard__number'), [], at);
        if (width !== 1280) {
          await page.locator('.kcard__place--name').first().scrollIntoViewIfNeeded();
          await screenshot(page, `kitchen-fit-names-${touch ? 'touch' : 'mouse'}-${width}x${height}`);
        }
      }
      await page.context().close();
    }
  });
});
