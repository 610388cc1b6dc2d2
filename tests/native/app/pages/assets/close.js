// Waits until the relay answers, then closes its own window. Counts its runs
// in local storage, which must outlive the program.
import { shell, report, outcome, sleep } from './common.js';

const runs = Number(localStorage.getItem('runs') || '0') + 1;
localStorage.setItem('runs', String(runs));
await report('runs', runs);

let status = null;
const waitForRelay = !location.search.includes('relay=no');
for (let i = 0; i < 100 && status === null && waitForRelay; i += 1) {
  status = await fetch('http://127.0.0.1:7421/kesta/status').then((r) => r.json(), () => null);
  if (status === null) await sleep(100);
}
await report('relay', status);
await shell.window.show();
const closed = await outcome(shell.window.close());
await report('closing', closed);
