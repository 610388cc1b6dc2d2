/** Behaviours the page installs once at start. */

export const DOUBLE_CLICK_MS = 700;

function guardedTarget(target: EventTarget | null): Element | null {
  let el = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  for (; el; el = el.parentElement) {
    if (el instanceof HTMLButtonElement) {
      if (el.type === 'submit' || el.hasAttribute('data-once')) return el;
    } else if (el.getAttribute('role') === 'button' && el.hasAttribute('data-once')) {
      return el;
    }
  }
  return null;
}

/**
 * Returns the click listener of the guard; installed in the capture phase on
 * the document so it runs before any handler of the page.
 */
export function makeDoubleClickGuard(now: () => number = () => performance.now()) {
  let lastElement: Element | null = null;
  let lastTime = 0;
  return (event: Event) => {
    const el = guardedTarget(event.target);
    if (!el) return;
    const time = event.timeStamp > 0 ? event.timeStamp : now();
    if (el === lastElement && time - lastTime < DOUBLE_CLICK_MS) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    lastElement = el;
    lastTime = time;
  };
}

const AUTOCOMPLETE_TYPES = new Set(['', 'text', 'search', 'tel', 'url', 'email', 'number', 'password']);

function autocompleteOff(el: Element) {
  if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement)) return;
  if (el.hasAttribute('autocomplete') || el.hasAttribute('list')) return;
  if (el instanceof HTMLInputElement && !AUTOCOMPLETE_TYPES.has((el.getAttribute('type') ?? '').toLowerCase())) return;
  el.setAttribute('autocomplete', 'off');
}

function autocompleteOffTree(root: ParentNode) {
  if (root instanceof Element) autocompleteOff(root);
  root.querySelectorAll('input, textarea').forEach(autocompleteOff);
}

export function installAutocompleteOff(doc: Document = document): MutationObserver {
  autocompleteOffTree(doc);
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      record.addedNodes.forEach((node) => {
        if (node instanceof Element) autocompleteOffTree(node);
      });
    }
  });
  observer.observe(doc.documentElement, { childList: true, subtree: true });
  return observer;
}

export function installScrollLock(doc: Document = document): void {
  const reset = () => {
    const targets = [doc.scrollingElement, doc.documentElement, doc.body, doc.getElementById('root')];
    for (const el of targets) {
      if (el && (el.scrollTop !== 0 || el.scrollLeft !== 0)) {
        el.scrollTop = 0;
        el.scrollLeft = 0;
      }
    }
  };
  doc.addEventListener('scroll', reset, { passive: true });
  for (const el of [doc.documentElement, doc.body, doc.getElementById('root')]) {
    el?.addEventListener('scroll', reset, { passive: true });
  }
}

export function blockCtrlWheelZoom(win: Window = window): void {
  win.addEventListener(
    'wheel',
    (event) => {
      if (event.ctrlKey) event.preventDefault();
    },
    { passive: false },
  );
}

let installed = false;

export function installPageBehaviours(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('click', makeDoubleClickGuard(), true);
  installAutocompleteOff();
  installScrollLock();
}
