import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, newPage, screenshot } from '../lib/browser.ts';
import { PAGE_ORIGIN, startWebServer } from '../lib/processes.ts';

const rgb = (hex: string) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

async function styles(page: Page) {
  return page.evaluate(() => {
    const css = (selector: string) => getComputedStyle(document.querySelector(selector)!);
    const primary = css('.harness button:not(.secondary):not(.danger)');
    const secondary = css('.harness button.secondary');
    return {
      pageBackground: css('.harness').backgroundColor,
      text: css('body').color,
      primaryBackground: primary.backgroundColor,
      primaryMinHeight: primary.minHeight,
      primaryRadius: primary.borderTopLeftRadius,
      primaryWeight: primary.fontWeight,
      secondaryBackground: secondary.backgroundColor,
      secondaryBorder: secondary.borderTopColor,
      secondaryText: secondary.color,
      dangerBackground: css('.harness button.danger').backgroundColor,
      errorText: css('[data-testid=error-text]').color,
      fieldRequired: css('.field__required').color,
      noticeBar: css('.notice').borderLeftColor,
    };
  });
}

describe('styles and themes', () => {
  let browser: Browser;
  let web: { stop(): Promise<void> };

  before(async () => {
    web = await startWebServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await web?.stop();
  });

  it('draws the Classic tokens and switches to Modern at once, leaving status colours alone', async () => {
    const page = await newPage(browser);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?dialog=1`);
    await page.getByRole('dialog').waitFor();
    const classic = await styles(page);
    assert.deepEqual(classic, {
      pageBackground: rgb('#f3f4f8'),
      text: rgb('#161b2e'),
      primaryBackground: rgb('#4338ca'),
      primaryMinHeight: '42px',
      primaryRadius: '10px',
      primaryWeight: '600',
      secondaryBackground: rgb('#ffffff'),
      secondaryBorder: rgb('#dfe2ea'),
      secondaryText: rgb('#161b2e'),
      dangerBackground: rgb('#b91c1c'),
      errorText: rgb('#b91c1c'),
      fieldRequired: rgb('#b91c1c'),
      noticeBar: rgb('#b45309'),
    });

    await page.evaluate(() => document.documentElement.setAttribute('data-cashier-theme', 'blue'));
    const modern = await styles(page);
    assert.deepEqual(modern, {
      ...classic,
      pageBackground: rgb('#f2f7ff'),
      text: rgb('#0d2a56'),
      primaryBackground: rgb('#1f6feb'),
      secondaryBorder: rgb('#d3e1f6'),
      secondaryText: rgb('#0d2a56'),
    });
  });

  it('gives dialogs over Cashier Control the navy header in the Classic theme too', async () => {
    const page = await newPage(browser);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?dialog=1`);
    const dialog = page.getByRole('dialog', { name: 'Refund bill #1042' });
    await dialog.waitFor();
    const header = () =>
      page.evaluate(() => {
        const css = (s: string) => getComputedStyle(document.querySelector(s)!);
        return {
          image: css('.dialog__header').backgroundImage,
          title: css('.dialog__header h2').color,
          close: css('.dialog__header button').backgroundColor,
          closeGlyph: css('.dialog__header button').color,
          radius: css('.dialog').borderTopLeftRadius,
          backdrop: css('.dialog-backdrop').backgroundColor,
          zIndex: css('.dialog-backdrop').zIndex,
        };
      });
    const plain = await header();
    assert.equal(plain.image, 'none');
    assert.equal(plain.radius, '14px');
    assert.equal(plain.backdrop, 'rgba(22, 27, 46, 0.45)');
    assert.equal(plain.zIndex, '10');
    await screenshot(page, 'dialog-classic');

    await page.evaluate(() => document.documentElement.setAttribute('data-cashier-control', 'open'));
    const cashier = await header();
    assert.match(cashier.image, /linear-gradient\(135deg, rgb\(11, 42, 94\), rgb\(14, 50, 112\)\)/);
    assert.equal(cashier.title, rgb('#ffffff'));
    assert.equal(cashier.close, rgb('#ffffff'));
    assert.equal(cashier.closeGlyph, rgb('#0b2a5e'));
    assert.equal(cashier.radius, '18px');
    console.log(`screenshot: ${await screenshot(page, 'dialog-cashier-control')}`);
  });

  it('sizes controls by the touch profile', async () => {
    const page = await newPage(browser);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?dialog=1`);
    await page.getByRole('dialog').waitFor();
    const sizes = (touch: string, tt: string) =>
      page.evaluate(
        ([touch, tt]) => {
          const root = document.documentElement;
          root.dataset.touch = touch;
          root.style.setProperty('--tt', tt);
          const css = (s: string) => getComputedStyle(document.querySelector(s)!);
          return [css('.harness button').minHeight, css('#refund-amount').minHeight, css('.dialog__header button').minWidth];
        },
        [touch, tt],
      );
    assert.deepEqual(await sizes('none', '0px'), ['42px', '42px', 'auto']);
    assert.deepEqual(await sizes('primary', '48px'), ['48px', '48px', '48px']);
    assert.deepEqual(await sizes('available', '44px'), ['44px', '44px', '44px']);
  });

  it('shrinks a tall dialog to at most 90 % and lets the backdrop scroll', async () => {
    const page = await newPage(browser, 1280, 600);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?dialog=tall`);
    await page.getByRole('dialog').waitFor();
    await page.waitForFunction(() => (document.querySelector('.dialog') as HTMLElement).style.getPropertyValue('--dlg-fit') !== '');
    const fit = await page.evaluate(() => {
      const panel = document.querySelector('.dialog') as HTMLElement;
      const backdrop = document.querySelector('.dialog-backdrop') as HTMLElement;
      return { fit: panel.style.getPropertyValue('--dlg-fit'), scrolls: backdrop.scrollHeight > backdrop.clientHeight };
    });
    assert.deepEqual(fit, { fit: '0.900', scrolls: true });

    await page.evaluate(() => document.documentElement.setAttribute('data-vk-open', ''));
    await page.waitForFunction(() => (document.querySelector('.dialog') as HTMLElement).style.getPropertyValue('--dlg-fit') === '');
    console.log(`screenshot: ${await screenshot(page, 'dialog-tall')}`);
  });

  it('closes a dialog with Escape and blocks a quick second click on a submit button', async () => {
    const page = await newPage(browser);
    await page.goto(`${PAGE_ORIGIN}/e2e-harness.html?dialog=1`);
    await page.getByRole('dialog').waitFor();
    const counted = await page.evaluate(async () => {
      let clicks = 0;
      const print = Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Print')!;
      print.addEventListener('click', () => (clicks += 1));
      print.click();
      print.click();
      await new Promise((r) => setTimeout(r, 750));
      print.click();
      return clicks;
    });
    assert.equal(counted, 2);
    await page.locator('#refund-amount').press('Escape');
    await page.getByRole('button', { name: 'Open dialog' }).waitFor();
  });
});
