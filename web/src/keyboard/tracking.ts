import { focusedField, insideKeyboard, isEditableField, isTouchCapable, keyboardLayoutFor, restoreField, suppressField, type EditableField } from './fields';
import { clearKeyboardInsets } from './insets';
import {
  ENABLED_KEY,
  getKeyboardState,
  keyboardPage,
  parseStoredChoice,
  parseStoredSize,
  readStorage,
  SIZE_KEY,
  subscribeKeyboard,
  updateKeyboardState,
  writeStorage,
} from './state';

/** A field focused this soon after a press or click opens a closed keyboard; later focus is a program's. */
export const OPEN_ON_FOCUS_MS = 800;
/** Focus lost this soon after a press on the keyboard was the keyboard's own doing. */
export const KEYBOARD_PRESS_MS = 250;
/** Checks after a focus loss, and the system keyboard's time to go down or come up. */
export const SETTLE_MS = 120;

let touchDevice = false;
const timers = new Set<ReturnType<typeof setTimeout>>();

function later(fn: () => void, ms: number): void {
  const timer = setTimeout(() => {
    timers.delete(timer);
    fn();
  }, ms);
  timers.add(timer);
}

const enabledNow = () => (keyboardPage.choice ? keyboardPage.choice === 'on' : keyboardPage.touchSeen);
const suppressionApplies = () => touchDevice && keyboardPage.choice !== 'off';

function openFor(field: EditableField, differs: boolean): void {
  keyboardPage.target = field;
  if (field.ownerDocument.activeElement !== field) field.focus({ preventScroll: true });
  updateKeyboardState((s) => ({
    open: true,
    layout: keyboardLayoutFor(field),
    shift: false,
    ctrl: false,
    alt: false,
    seq: differs ? s.seq + 1 : s.seq,
  }));
}

export function openKeyboardFor(field: EditableField): void {
  openFor(field, field !== keyboardPage.target);
}

export function closeKeyboard(): void {
  if (getKeyboardState().open) updateKeyboardState({ open: false });
}

function eachField(doc: Document, fn: (el: Element) => void): void {
  doc.querySelectorAll('input, textarea').forEach(fn);
}

function keepSuppression(doc: Document): void {
  if (suppressionApplies()) {
    eachField(doc, (el) => {
      if (isEditableField(el)) suppressField(el);
    });
  } else {
    eachField(doc, restoreField);
  }
}

/** Blurs the focused field, then gives it the focus back if nothing else took it meanwhile. */
function refocusAfterSettle(field: EditableField, then: (field: EditableField) => void): void {
  field.blur();
  later(() => {
    const focused = focusedField(field.ownerDocument);
    if (field.isConnected && (focused === field || focused === null)) then(field);
  }, SETTLE_MS);
}

export function setKeyboardEnabled(on: boolean): void {
  keyboardPage.choice = on ? 'on' : 'off';
  writeStorage(ENABLED_KEY, keyboardPage.choice);
  const field = focusedField();
  if (!on) {
    updateKeyboardState({ enabled: false, open: false });
    // The field comes back to the system's own keyboard.
    if (touchDevice && field) refocusAfterSettle(field, (f) => f.focus());
    return;
  }
  updateKeyboardState({ enabled: true });
  if (!field) return;
  // On a touch screen the system keyboard goes down first.
  if (touchDevice) refocusAfterSettle(field, openKeyboardFor);
  else openKeyboardFor(field);
}

export function toggleKeyboardEnabled(): void {
  setKeyboardEnabled(!getKeyboardState().enabled);
}

/** Whether the element lies in a dialog or question box that the keyboard's field is not in. */
function tookFocusFromTarget(el: EventTarget | null): boolean {
  const box = el instanceof Element ? el.closest('[role="dialog"], [role="alertdialog"]') : null;
  return box !== null && !box.contains(keyboardPage.target);
}

const byTouch = (event: PointerEvent) => event.pointerType === 'touch' || event.pointerType === 'pen';

/** Starts following presses and focus on the page; returns the stop operation. */
export function startKeyboardTracking(doc: Document = document): () => void {
  keyboardPage.choice = parseStoredChoice(readStorage(ENABLED_KEY));
  keyboardPage.touchSeen = false;
  updateKeyboardState({
    enabled: enabledNow(),
    open: false,
    shift: false,
    caps: false,
    ctrl: false,
    alt: false,
    scale: parseStoredSize(readStorage(SIZE_KEY)),
  });
  touchDevice = isTouchCapable();

  const onPointerDown = (event: PointerEvent) => {
    const now = Date.now();
    keyboardPage.lastPressByTouch = byTouch(event);
    if (insideKeyboard(event.target)) {
      keyboardPage.lastPressInKeyboardAt = now;
      return;
    }
    keyboardPage.lastPressAt = now;
    keyboardPage.lastPressOutsideAt = now;
    const field = event.target;
    if (!isEditableField(field)) return;
    if (byTouch(event) && !keyboardPage.touchSeen) {
      keyboardPage.touchSeen = true;
      updateKeyboardState({ enabled: enabledNow() });
    }
    // Before the field takes the focus, so the system keyboard never shows.
    if (byTouch(event) && suppressionApplies()) suppressField(field);
    if (getKeyboardState().enabled) openKeyboardFor(field);
  };

  const onClick = () => {
    keyboardPage.lastPressAt = Date.now();
  };

  const onFocusIn = (event: FocusEvent) => {
    const field = event.target;
    if (insideKeyboard(field)) return;
    if (!isEditableField(field)) {
      // A dialog or question that took the focus away from the field (opened
      // by a key of the keyboard, say) is never left under the keyboard.
      if (getKeyboardState().open && tookFocusFromTarget(field)) closeKeyboard();
      return;
    }
    const differs = field !== keyboardPage.target;
    keyboardPage.target = field;
    if (keyboardPage.lastPressByTouch && suppressionApplies()) suppressField(field);
    const s = getKeyboardState();
    if (s.open) {
      updateKeyboardState({ layout: keyboardLayoutFor(field), shift: false, seq: differs ? s.seq + 1 : s.seq });
    } else if (s.enabled && Date.now() - keyboardPage.lastPressAt < OPEN_ON_FOCUS_MS) {
      openFor(field, differs);
    }
  };

  const onFocusOut = (event: FocusEvent) => {
    if (!getKeyboardState().open || !isEditableField(event.target)) return;
    const keyboardPress = Date.now() - keyboardPage.lastPressInKeyboardAt < KEYBOARD_PRESS_MS;
    later(() => {
      if (keyboardPress) return;
      const active = doc.activeElement;
      if (focusedField(doc) || insideKeyboard(active)) return;
      closeKeyboard();
    }, SETTLE_MS);
  };

  doc.addEventListener('pointerdown', onPointerDown, true);
  doc.addEventListener('click', onClick, true);
  doc.addEventListener('focusin', onFocusIn);
  doc.addEventListener('focusout', onFocusOut);

  let watcher: MutationObserver | null = null;
  const unsubscribe = subscribeKeyboard((next, previous) => {
    if (next.enabled !== previous.enabled && watcher) keepSuppression(doc);
    if (previous.open && !next.open) clearKeyboardInsets();
  });
  if (touchDevice) {
    keepSuppression(doc);
    watcher = new MutationObserver((records) => {
      if (!suppressionApplies()) return;
      for (const record of records) {
        if (record.type === 'attributes') {
          if (isEditableField(record.target)) suppressField(record.target);
          continue;
        }
        record.addedNodes.forEach((node) => {
          if (!(node instanceof Element)) return;
          if (isEditableField(node)) suppressField(node);
          node.querySelectorAll('input, textarea').forEach((el) => {
            if (isEditableField(el)) suppressField(el);
          });
        });
      }
    });
    watcher.observe(doc.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['inputmode', 'readonly', 'disabled', 'type'],
    });
  }

  return () => {
    watcher?.disconnect();
    unsubscribe();
    clearKeyboardInsets();
    for (const timer of timers) clearTimeout(timer);
    timers.clear();
    doc.removeEventListener('pointerdown', onPointerDown, true);
    doc.removeEventListener('click', onClick, true);
    doc.removeEventListener('focusin', onFocusIn);
    doc.removeEventListener('focusout', onFocusOut);
  };
}
