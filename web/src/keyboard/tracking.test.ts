// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ENABLED_KEY, getKeyboardState, keyboardPage, updateKeyboardState } from './state';
import { setKeyboardEnabled, startKeyboardTracking } from './tracking';

let stop: (() => void) | null = null;

function page(html: string) {
  document.body.innerHTML = html;
  return (id: string) => document.getElementById(id) as HTMLInputElement;
}

function press(el: Element, pointerType: 'mouse' | 'touch' | 'pen') {
  el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType }));
}

/** A press as a browser makes it: pointer press, focus, click. */
function tap(el: HTMLElement, pointerType: 'mouse' | 'touch' = 'mouse') {
  press(el, pointerType);
  el.focus();
  el.click();
}

function touchScreen(points: number) {
  Object.defineProperty(navigator, 'maxTouchPoints', { configurable: true, value: points });
}

function start() {
  stop = startKeyboardTracking();
}

beforeEach(() => {
  vi.useFakeTimers();
  touchScreen(0);
});
afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
  localStorage.clear();
  keyboardPage.target = null;
  document.body.innerHTML = '';
  updateKeyboardState({ open: false, seq: 0, layout: 'alpha' });
});

describe('when the keyboard opens', () => {
  it('a PC used with a mouse never sees it until the user switches it on; then a click on a field opens it', () => {
    const $ = page('<input id="name"><input id="pin" inputmode="numeric">');
    start();
    tap($('name'));
    expect(getKeyboardState()).toMatchObject({ enabled: false, open: false });
    expect($('name').hasAttribute('inputmode')).toBe(false);

    setKeyboardEnabled(true);
    expect(localStorage.getItem(ENABLED_KEY)).toBe('on');
    // the focused field gets it at once
    expect(getKeyboardState()).toMatchObject({ enabled: true, open: true, layout: 'alpha' });
    tap($('pin'));
    expect(getKeyboardState()).toMatchObject({ open: true, layout: 'numeric' });
    expect(keyboardPage.target).toBe($('pin'));
  });

  it('a touch till with nothing stored switches it on at the first finger tap, with the system keyboard held back first', () => {
    touchScreen(10);
    const $ = page('<input id="pin" inputmode="numeric"><textarea id="note"></textarea>');
    start();
    expect($('pin').getAttribute('inputmode')).toBe('none');
    expect($('note').getAttribute('virtualkeyboardpolicy')).toBe('manual');
    let modeAtFocus: string | null = null;
    $('pin').addEventListener('focus', () => (modeAtFocus = $('pin').getAttribute('inputmode')));
    tap($('pin'), 'touch');
    expect(modeAtFocus).toBe('none');
    expect(getKeyboardState()).toMatchObject({ enabled: true, open: true, layout: 'numeric' });
    expect(localStorage.getItem(ENABLED_KEY)).toBeNull();
  });

  it('opens for a field focused within 800 ms of a press or click, not for one a program focuses later', () => {
    localStorage.setItem(ENABLED_KEY, 'on');
    const $ = page('<button id="load">Load</button><input id="late"><input id="dialog-field">');
    start();
    $('load').click();
    vi.advanceTimersByTime(900);
    $('late').focus();
    expect(getKeyboardState().open).toBe(false);
    $('late').blur();

    $('load').click();
    vi.advanceTimersByTime(100);
    $('dialog-field').focus();
    expect(getKeyboardState()).toMatchObject({ open: true });
    expect(keyboardPage.target).toBe($('dialog-field'));
  });

  it('moving to another field while open keeps it open, takes that field’s layout, releases Shift and raises seq', () => {
    localStorage.setItem(ENABLED_KEY, 'on');
    const $ = page('<input id="name"><input id="phone" type="tel">');
    start();
    tap($('name'));
    const { seq } = getKeyboardState();
    updateKeyboardState({ shift: true, caps: true });
    $('phone').focus(); // moved by a program, long after any press
    vi.advanceTimersByTime(2000);
    expect(getKeyboardState()).toMatchObject({ open: true, layout: 'numeric', shift: false, caps: true, seq: seq + 1 });
  });
});

describe('when the keyboard closes', () => {
  it('closes 120 ms after the focus left the fields, but not after a press on the keyboard or a move to another field', () => {
    localStorage.setItem(ENABLED_KEY, 'on');
    const $ = page('<input id="a"><input id="b"><div data-vkb><button id="key">q</button></div><button id="other">Other</button>');
    start();
    tap($('a'));

    press($('key'), 'touch');
    $('a').blur();
    vi.advanceTimersByTime(200);
    expect(getKeyboardState().open).toBe(true);

    $('a').focus();
    $('a').blur();
    $('b').focus();
    vi.advanceTimersByTime(200);
    expect(getKeyboardState().open).toBe(true);

    $('other').focus();
    vi.advanceTimersByTime(119);
    expect(getKeyboardState().open).toBe(true);
    vi.advanceTimersByTime(1);
    expect(getKeyboardState().open).toBe(false);
  });

  it('stops following the page once stopped', () => {
    localStorage.setItem(ENABLED_KEY, 'on');
    const $ = page('<input id="a">');
    start();
    stop!();
    stop = null;
    tap($('a'));
    expect(getKeyboardState().open).toBe(false);
  });
});

describe('switching on and off on a touch screen', () => {
  it('with "off" stored the fields keep their own inputmode; on suppresses every field, off restores each', async () => {
    touchScreen(10);
    localStorage.setItem(ENABLED_KEY, 'off');
    const $ = page('<input id="amount" inputmode="decimal"><input id="name"><input id="off" disabled>');
    start();
    tap($('name'), 'touch');
    expect(document.querySelectorAll('[inputmode="none"]')).toHaveLength(0);
    expect(getKeyboardState().enabled).toBe(false);

    setKeyboardEnabled(true);
    expect($('amount').getAttribute('inputmode')).toBe('none');
    expect($('name').getAttribute('inputmode')).toBe('none');
    expect($('off').hasAttribute('inputmode')).toBe(false);
    // the system keyboard goes down first: the field is blurred and gets the keyboard 120 ms later
    expect(getKeyboardState().open).toBe(false);
    vi.advanceTimersByTime(120);
    expect(getKeyboardState().open).toBe(true);
    expect(document.activeElement).toBe($('name'));

    // a field added later is held back too
    document.body.insertAdjacentHTML('beforeend', '<form><input id="added" inputmode="tel"></form>');
    await Promise.resolve();
    expect($('added').getAttribute('inputmode')).toBe('none');

    setKeyboardEnabled(false);
    expect(localStorage.getItem(ENABLED_KEY)).toBe('off');
    expect(getKeyboardState()).toMatchObject({ enabled: false, open: false });
    expect($('amount').getAttribute('inputmode')).toBe('decimal');
    expect($('name').hasAttribute('inputmode')).toBe(false);
    expect($('added').getAttribute('inputmode')).toBe('tel');
    expect($('name').hasAttribute('virtualkeyboardpolicy')).toBe(false);
    vi.advanceTimersByTime(120);
    expect(document.activeElement).toBe($('name'));
  });
});
