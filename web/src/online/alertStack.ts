/**
 * The corner where the order pop-ups stack: each alert draws into it, so two
 * at once stand one above the other instead of on top of each other.
 */
export function alertStack(): HTMLElement {
  let stack = document.getElementById('order-alerts');
  if (!stack) {
    stack = document.createElement('div');
    stack.id = 'order-alerts';
    stack.className = 'order-alerts';
    document.body.appendChild(stack);
  }
  return stack;
}
