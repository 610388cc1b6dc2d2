import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyKeyboardInsets, clearKeyboardInsets, scheduleKeyboardInsets } from './insets';
import { OnScreenKeyboard } from './OnScreenKeyboard';
import { getKeyboardState, keyboardPage, updateKeyboardState } from './state';
import { closeKeyboard, openKeyboardFor } from './tracking';

function size(width: number, height: number) {
  Object.assign(window, { innerWidth: width, innerHeight: height });
}

async function openFor(html: string) {
  document.body.insertAdjacentHTML('afterbegin', `<main>${html}</main>`);
  const field = document.querySelector<HTMLInputElement>('main input, main textarea')!;
  act(() => openKeyboardFor(field));
  return { field, panel: await screen.findByRole('dialog', { name: 'On-screen keyboard' }) };
}

const key = (panel: HTMLElement, label: string) => within(panel).getByRole('button', { name: label });
const keys = (panel: HTMLElement) => Array.from(panel.querySelectorAll('button'), (b) => b.getAttribute('aria-label'));

// The panel loads lazily; have it loaded before the first test opens it.
beforeAll(() => import('./KeyboardPanel'));

beforeEach(() => {
  size(1366, 768);
  render(<OnScreenKeyboard />);
});
afterEach(() => {
  act(() => closeKeyboard());
  keyboardPage.target = null;
  localStorage.clear();
  document.body.querySelector('main')?.remove();
  updateKeyboardState({ scale: null, shift: false, caps: false, enabled: false });
});

describe('launcher', () => {
  it('shows whether the keyboard is on and switches it', () => {
    const launcher = screen.getByRole('button', { name: 'On-screen keyboard' });
    expect(launcher.hasAttribute('data-vkb')).toBe(true);
    expect(launcher.getAttribute('aria-pressed')).toBe('false');
    expect(launcher.title).toBe('Switch on the on-screen keyboard: it then opens when you tap or click a field.');
    fireEvent.click(launcher);
    expect(launcher.getAttribute('aria-pressed')).toBe('true');
    expect(launcher.title).toBe('On-screen keyboard is on: it opens when you tap a field. Press to switch it off.');
    expect(localStorage.getItem('tavolen.keyboard.enabled')).toBe('on');
  });
});

describe('panel', () => {
  it.each([
    ['a decimal amount: the number pad with "."', '<input inputmode="decimal">', true],
    ['a PIN: the number pad without "."', '<input type="password" inputmode="numeric">', false],
    ['a phone number', '<input type="tel">', false],
  ])('%s', async (_name, html, point) => {
    const { panel } = await openFor(html);
    expect(panel.className).toContain('vkb--numeric');
    expect(keys(panel)).toEqual(expect.arrayContaining(['1', '0', 'Backspace', 'Clear', 'Enter', 'Show letters']));
    expect(within(panel).queryByRole('button', { name: 'Decimal point' }) !== null).toBe(point);
  });

  it('letters on a wide window: the full keyboard; "123" switches to the number pad and back', async () => {
    const { panel } = await openFor('<input>');
    expect(panel.className).toContain('vkb--alpha');
    expect(keys(panel)).toEqual(expect.arrayContaining(['Esc', 'F12', 'Tab', 'Caps Lock', 'Left Shift', 'Right Ctrl', 'Space', 'Hide keyboard', 'q', '1']));
    fireEvent.click(key(panel, 'Show numbers'));
    expect(getKeyboardState().layout).toBe('numeric');
    fireEvent.click(key(panel, 'Show letters'));
    expect(getKeyboardState().layout).toBe('alpha');
  });

  it('every row of the full keyboard and of the phone keyboard fills its grid exactly', async () => {
    const columns = (row: Element) =>
      Array.from(row.children).reduce((sum, el) => sum + Number((el as HTMLElement).style.gridColumn.replace('span ', '')), 0);
    const { panel } = await openFor('<input>');
    const full = panel.querySelectorAll('.vkb__grid--full');
    expect(full).toHaveLength(6);
    full.forEach((row) => expect(columns(row)).toBe(60));
    act(() => {
      size(500, 800);
      window.dispatchEvent(new Event('resize'));
    });
    const wrong: string[] = [];
    for (const page of ['Symbols', 'More symbols', 'Letters']) {
      panel.querySelectorAll('.vkb__grid--phone').forEach((row) => {
        if (columns(row) !== 40) wrong.push(`${page}: ${row.textContent}`);
      });
      fireEvent.click(key(panel, page));
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    [0.5, 'Smaller keyboard'],
    [1.3, 'Bigger keyboard'],
  ])('at size %d "%s" is disabled', async (scale, label) => {
    updateKeyboardState({ scale });
    const { panel } = await openFor('<input>');
    expect((key(panel, label) as HTMLButtonElement).disabled).toBe(true);
    expect(panel.style.getPropertyValue('--vkb-scale')).toBe(String(scale));
  });
});

describe('phone layout', () => {
  beforeEach(() => size(500, 800));

  it('shows the phone keyboard, which can hand over to the phone’s own keyboard', async () => {
    const { panel } = await openFor('<input>');
    expect(panel.className).toContain('vkb--phone');
    expect(within(panel).queryByRole('button', { name: 'Show numbers' })).toBeNull();
    fireEvent.click(key(panel, "Use the phone's own keyboard"));
    expect(getKeyboardState()).toMatchObject({ enabled: false, open: false });
  });

  it('a double tap on Shift within 400 ms types capitals until Shift is tapped again', async () => {
    const { field, panel } = await openFor('<input>');
    const shift = key(panel, 'Shift');
    fireEvent.click(shift);
    fireEvent.click(shift);
    expect(getKeyboardState()).toMatchObject({ caps: true, shift: false });
    fireEvent.click(key(panel, 'a'));
    fireEvent.click(key(panel, 'b'));
    fireEvent.click(shift);
    fireEvent.click(key(panel, 'c'));
    expect(field.value).toBe('ABc');

    // two taps further apart than 400 ms: latched, then released
    const now = Date.now();
    const clock = vi.spyOn(Date, 'now');
    clock.mockReturnValue(now + 1000);
    fireEvent.click(shift);
    clock.mockReturnValue(now + 1500);
    fireEvent.click(shift);
    expect(getKeyboardState()).toMatchObject({ caps: false, shift: false });
  });

  it('goes back to "abc" when another field is tapped', async () => {
    const { panel } = await openFor('<input id="one"><input id="two">');
    fireEvent.click(key(panel, 'Symbols'));
    expect(within(panel).queryByRole('button', { name: 'q' })).toBeNull();
    act(() => openKeyboardFor(document.getElementById('two') as HTMLInputElement));
    expect(key(panel, 'q')).toBeTruthy();
  });
});

describe('insets', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a panel at the bottom reserves the room below its top', { top: 500, bottom: 760 }, ['0px', '268px']],
    ['a panel at the top reserves the room above its bottom', { top: 10, bottom: 270 }, ['270px', '0px']],
  ])('%s', (_name, rect, [top, bottom]) => {
    updateKeyboardState({ open: true });
    applyKeyboardInsets(rect);
    const root = document.documentElement;
    expect(root.hasAttribute('data-vk-open')).toBe(true);
    expect([root.style.getPropertyValue('--vk-inset-top'), root.style.getPropertyValue('--vk-inset-bottom')]).toEqual([top, bottom]);
    act(() => closeKeyboard());
    expect(root.hasAttribute('data-vk-open')).toBe(false);
    expect(root.style.getPropertyValue('--vk-inset-bottom')).toBe('');
  });

  it('take effect only 450 ms after the last press, and a newer schedule replaces the pending one', () => {
    vi.useFakeTimers();
    updateKeyboardState({ open: true });
    keyboardPage.lastPressAt = Date.now();
    scheduleKeyboardInsets(() => ({ top: 100, bottom: 200 }));
    vi.advanceTimersByTime(300);
    scheduleKeyboardInsets(() => ({ top: 500, bottom: 760 }));
    vi.advanceTimersByTime(149);
    expect(document.documentElement.hasAttribute('data-vk-open')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(document.documentElement.style.getPropertyValue('--vk-inset-bottom')).toBe('268px');
    clearKeyboardInsets();
    updateKeyboardState({ open: false });
  });

  it('the panel closes the keyboard once its field has left the page and no field has the focus', async () => {
    const { field } = await openFor('<input>');
    field.remove();
    field.blur();
    await waitFor(() => expect(getKeyboardState().open).toBe(false));
  });
});
