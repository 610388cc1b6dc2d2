import type { KeyboardLayout } from './state';

export type EditableField = HTMLInputElement | HTMLTextAreaElement;

const TEXT_TYPES = new Set(['text', 'password', 'search', 'tel', 'url', 'email', 'number']);
const NUMERIC_MODES = new Set(['numeric', 'decimal', 'tel']);

/** A field the keyboard can type into (never a part of the keyboard itself: see insideKeyboard). */
export function isEditableField(el: unknown): el is EditableField {
  if (el instanceof HTMLTextAreaElement) return !el.disabled && !el.readOnly;
  // `type` reads an unknown or missing type as "text", as the browser treats it.
  if (el instanceof HTMLInputElement) return TEXT_TYPES.has(el.type) && !el.disabled && !el.readOnly;
  return false;
}

export function insideKeyboard(el: unknown): boolean {
  return el instanceof Element && el.closest('[data-vkb]') !== null;
}

/** The focused editable field outside the keyboard, if any. */
export function focusedField(doc: Document = document): EditableField | null {
  const el = doc.activeElement;
  return isEditableField(el) && !insideKeyboard(el) ? el : null;
}

export function mediaMatches(query: string): boolean {
  try {
    return window.matchMedia?.(query).matches === true;
  } catch {
    return false;
  }
}

export function isTouchCapable(): boolean {
  return (navigator.maxTouchPoints ?? 0) > 0 || mediaMatches('(any-pointer: coarse)');
}

/** Whether the letters are drawn as the phone keyboard in a window of this size. */
export function usesPhoneLayout(width = window.innerWidth, height = window.innerHeight): boolean {
  return width < 600 || (Math.min(width, height) < 500 && mediaMatches('(pointer: coarse)'));
}

// The field's own inputmode from before we set "none" (null: it had none).
// Weak, so a field that leaves the page is not kept alive.
const ownModes = new WeakMap<Element, string | null>();

export function ownInputMode(el: Element): string | null {
  return ownModes.has(el) ? ownModes.get(el)! : el.getAttribute('inputmode');
}

export function keyboardLayoutFor(el: EditableField): KeyboardLayout {
  if (!(el instanceof HTMLInputElement)) return 'alpha';
  const mode = (ownInputMode(el) ?? '').trim().toLowerCase();
  return NUMERIC_MODES.has(mode) || el.type === 'number' || el.type === 'tel' ? 'numeric' : 'alpha';
}

/** Holds the system's touch keyboard back for one field. */
export function suppressField(el: Element): void {
  const mode = el.getAttribute('inputmode');
  if (!(ownModes.has(el) && mode === 'none')) ownModes.set(el, mode);
  if (mode !== 'none') el.setAttribute('inputmode', 'none');
  if (el.getAttribute('virtualkeyboardpolicy') !== 'manual') el.setAttribute('virtualkeyboardpolicy', 'manual');
}

export function restoreField(el: Element): void {
  if (!ownModes.has(el)) return;
  const mode = ownModes.get(el)!;
  if (mode === null) el.removeAttribute('inputmode');
  else el.setAttribute('inputmode', mode);
  el.removeAttribute('virtualkeyboardpolicy');
  ownModes.delete(el);
}
