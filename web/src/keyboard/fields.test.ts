// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isEditableField, keyboardLayoutFor, ownInputMode, restoreField, suppressField } from './fields';

const make = (html: string) => {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  return holder.firstElementChild!;
};

describe('editable fields', () => {
  it.each([
    ['<input>', true],
    ['<input type="text">', true],
    ['<input type="password">', true],
    ['<input type="search">', true],
    ['<input type="tel">', true],
    ['<input type="url">', true],
    ['<input type="email">', true],
    ['<input type="number">', true],
    ['<input type="madeup">', true],
    ['<textarea></textarea>', true],
    ['<input disabled>', false],
    ['<input readonly>', false],
    ['<textarea readonly></textarea>', false],
    ['<textarea disabled></textarea>', false],
    ['<input type="checkbox">', false],
    ['<input type="date">', false],
    ['<input type="hidden">', false],
    ['<select></select>', false],
    ['<div contenteditable="true"></div>', false],
    ['<button></button>', false],
  ])('%s: %s', (html, editable) => {
    expect(isEditableField(make(html))).toBe(editable);
  });
});

describe('keyboard layout for a field', () => {
  it.each([
    ['<input>', 'alpha'],
    ['<input inputmode="numeric">', 'numeric'],
    ['<input inputmode="decimal">', 'numeric'],
    ['<input inputmode="tel">', 'numeric'],
    ['<input inputmode="text">', 'alpha'],
    ['<input type="tel">', 'numeric'],
    ['<input type="number">', 'numeric'],
    ['<input type="password" inputmode="numeric">', 'numeric'],
    ['<input type="email">', 'alpha'],
    ['<textarea inputmode="numeric"></textarea>', 'alpha'],
  ])('%s gets %s', (html, layout) => {
    expect(keyboardLayoutFor(make(html) as HTMLInputElement)).toBe(layout);
  });

  it('reads the field’s own inputmode while the attribute says "none"', () => {
    const el = make('<input inputmode="decimal">') as HTMLInputElement;
    suppressField(el);
    expect(el.getAttribute('inputmode')).toBe('none');
    expect(keyboardLayoutFor(el)).toBe('numeric');
    expect(ownInputMode(el)).toBe('decimal');
  });
});

describe('holding the system keyboard back', () => {
  it('remembers each field’s own inputmode and puts it back, removing one it never had', () => {
    const own = make('<input inputmode="tel">');
    const none = make('<input>');
    for (const el of [own, none]) suppressField(el);
    for (const el of [own, none]) {
      expect(el.getAttribute('inputmode')).toBe('none');
      expect(el.getAttribute('virtualkeyboardpolicy')).toBe('manual');
    }
    for (const el of [own, none]) restoreField(el);
    expect(own.getAttribute('inputmode')).toBe('tel');
    expect(none.hasAttribute('inputmode')).toBe(false);
    expect(none.hasAttribute('virtualkeyboardpolicy')).toBe(false);
  });

  it('takes a mode the screen set afterwards as the field’s own, and leaves fields it never touched alone', () => {
    const el = make('<input inputmode="numeric">');
    suppressField(el);
    suppressField(el);
    el.setAttribute('inputmode', 'decimal'); // a redraw of the screen
    suppressField(el);
    restoreField(el);
    expect(el.getAttribute('inputmode')).toBe('decimal');

    const untouched = make('<input inputmode="none" virtualkeyboardpolicy="manual">');
    restoreField(untouched);
    expect(untouched.getAttribute('inputmode')).toBe('none');
    expect(untouched.getAttribute('virtualkeyboardpolicy')).toBe('manual');
  });
});
