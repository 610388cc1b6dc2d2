/**
 * Prints the whole page once after `delayMs` through the webview and calls
 * `done` once when printing is over. The returned operation cancels: no
 * print when it has not started yet, and no `done` call.
 */
export function printPage(done: () => void, delayMs: number): () => void {
  let over = false;
  const finish = () => {
    if (over) return;
    over = true;
    window.removeEventListener('afterprint', finish);
    done();
  };
  window.addEventListener('afterprint', finish);
  const timer = window.setTimeout(() => {
    if (over) return;
    window.print();
    // A window without the event: the print call returns when printing is over.
    if (!('onafterprint' in window)) finish();
  }, delayMs);
  return () => {
    over = true;
    window.clearTimeout(timer);
    window.removeEventListener('afterprint', finish);
  };
}
