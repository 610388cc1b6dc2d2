import { caretAfterMove, deleteBefore, insertInto, keyCode, selectedText, typedCharacter, type Edit, type FieldText } from './editRules';
import { insideKeyboard, isEditableField, type EditableField } from './fields';
import { getKeyboardState, keyboardPage, updateKeyboardState } from './state';

/** The target while it is still on the page and editable. */
function liveTarget(): EditableField | null {
  const el = keyboardPage.target;
  return el && el.isConnected && isEditableField(el) ? el : null;
}

/** The target, focused again (without scrolling) when it lost the focus. */
function editTarget(): EditableField | null {
  const el = liveTarget();
  if (el && el.ownerDocument.activeElement !== el) el.focus({ preventScroll: true });
  return el;
}

export function readFieldText(el: EditableField): FieldText {
  const value = el.value;
  let start: number | null = null;
  let end: number | null = null;
  try {
    // Number and email inputs have no selection (null, or a throw in older engines).
    start = el.selectionStart;
    end = el.selectionEnd;
  } catch {
    // as if there were none
  }
  if (start === null || end === null) start = end = value.length;
  return { value, start, end, maxLength: el.maxLength };
}

function setCaret(el: EditableField, start: number, end = start): void {
  try {
    el.setSelectionRange(start, end);
  } catch {
    // no caret in this kind of field
  }
}

/**
 * Writes through the element's own value setter, not the instance's: React
 * tracks the instance property, and only a change it did not see counts as
 * typing for a controlled field.
 */
export function writeValue(el: EditableField, edit: Edit): void {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(el, edit.value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  setCaret(el, edit.caret);
}

export function insertText(text: string): void {
  const el = editTarget();
  if (!el) return;
  const edit = insertInto(readFieldText(el), text);
  if (!edit) return;
  writeValue(el, edit);
  if (getKeyboardState().shift) updateKeyboardState({ shift: false });
}

export function typeKey(base: string, upper?: string): void {
  const s = getKeyboardState();
  if (s.ctrl || s.alt) {
    void runShortcut(base);
    return;
  }
  insertText(typedCharacter(base, upper, s.shift, s.caps));
}

export function deleteBackward(): void {
  const el = editTarget();
  if (!el) return;
  const edit = deleteBefore(readFieldText(el));
  if (edit) writeValue(el, edit);
}

export function clearField(): void {
  const el = editTarget();
  if (el) writeValue(el, { value: '', caret: 0 });
}

export function moveCaret(direction: -1 | 1): void {
  const el = editTarget();
  if (el) setCaret(el, caretAfterMove(readFieldText(el), direction));
}

export interface KeyModifiers {
  ctrl?: boolean;
  alt?: boolean;
  shift?: boolean;
}

/** A key press for the screens to answer as to a physical key; it types nothing. */
export function sendKey(key: string, modifiers: KeyModifiers = {}): void {
  const target = keyboardPage.target?.isConnected ? keyboardPage.target : (document.activeElement ?? document.body);
  const init: KeyboardEventInit = {
    key,
    code: keyCode(key),
    ctrlKey: Boolean(modifiers.ctrl),
    altKey: Boolean(modifiers.alt),
    shiftKey: Boolean(modifiers.shift),
    bubbles: true,
    cancelable: true,
  };
  target.dispatchEvent(new KeyboardEvent('keydown', init));
  target.dispatchEvent(new KeyboardEvent('keyup', init));
}

const ignore = () => undefined;

/** A Ctrl or Alt combination; the promise settles once a clipboard step is done. */
export async function runShortcut(key: string): Promise<void> {
  const { ctrl, alt, shift } = getKeyboardState();
  updateKeyboardState({ ctrl: false, alt: false, shift: false });
  const lower = key.toLowerCase();
  const el = ctrl && !alt && ['a', 'c', 'x', 'v'].includes(lower) ? editTarget() : null;
  if (!el) {
    sendKey(lower, { ctrl, alt, shift });
    return;
  }
  if (lower === 'a') {
    el.select();
    return;
  }
  if (lower === 'v') {
    const text = await navigator.clipboard?.readText().catch(ignore);
    if (typeof text === 'string' && text !== '') insertText(text);
    return;
  }
  // A password never goes to the clipboard, as with the physical keys.
  if (el instanceof HTMLInputElement && el.type === 'password') return;
  const before = readFieldText(el);
  const text = selectedText(before);
  if (text === '') return;
  const copied = await (navigator.clipboard?.writeText(text).then(() => true, () => false) ?? Promise.resolve(false));
  if (lower !== 'x' || !copied) return;
  // Cut deletes only what reached the clipboard, and only if the field did not change meanwhile.
  if (el.isConnected && el.value === before.value) writeValue(el, deleteBefore(before)!);
}

const TAB_CANDIDATES = 'input, textarea, select, button, a[href], [tabindex]';

function shown(el: Element): boolean {
  if (el instanceof HTMLElement && el.hidden) return false;
  if (typeof el.checkVisibility === 'function') return el.checkVisibility({ visibilityProperty: true });
  return el.getClientRects().length > 0;
}

function tabCandidates(doc: Document): HTMLElement[] {
  return Array.from(doc.querySelectorAll<HTMLElement>(TAB_CANDIDATES)).filter(
    (el) =>
      !insideKeyboard(el) &&
      !el.hasAttribute('disabled') &&
      el.tabIndex >= 0 &&
      !(el instanceof HTMLInputElement && el.type === 'hidden') &&
      shown(el),
  );
}

/** Tab and Shift+Tab through the page's controls, wrapping around. */
export function tabToNext(backwards = false): void {
  const candidates = tabCandidates(document);
  if (candidates.length === 0) return;
  const from = liveTarget() ?? document.activeElement;
  const n = candidates.length;
  let index = from ? candidates.indexOf(from as HTMLElement) : -1;
  let next: number;
  if (index >= 0) {
    next = (index + (backwards ? n - 1 : 1)) % n;
  } else {
    // From an element that is no candidate: the first one after it (or before it) in document order.
    index = from ? candidates.findIndex((c) => from.compareDocumentPosition(c) & Node.DOCUMENT_POSITION_FOLLOWING) : -1;
    if (index < 0) next = backwards ? n - 1 : 0;
    else next = backwards ? (index + n - 1) % n : index;
  }
  if (getKeyboardState().shift) updateKeyboardState({ shift: false });
  candidates[next].focus();
}

function defaultButton(form: HTMLFormElement): HTMLButtonElement | HTMLInputElement | null {
  for (const el of Array.from(form.elements)) {
    if ((el instanceof HTMLButtonElement || el instanceof HTMLInputElement) && el.type === 'submit') return el;
  }
  return null;
}

/** Enter: a line break in a multi-line field; else a key press and, unless handled, the form's submit. */
export function pressEnter(): void {
  const el = editTarget();
  if (!el) return;
  if (el instanceof HTMLTextAreaElement) {
    insertText('\n');
    return;
  }
  const init: KeyboardEventInit = { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true };
  if (!el.dispatchEvent(new KeyboardEvent('keydown', init))) return;
  const form = el.form;
  if (!form || !form.isConnected) return;
  const button = defaultButton(form);
  if (button?.matches(':disabled')) return;
  // A click on the default button, as a physical Enter makes it: the page's
  // double-press guard and the button's own handlers see it too.
  if (button) button.click();
  else form.requestSubmit();
}
