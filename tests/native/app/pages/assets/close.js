// Waits until the relay answers, then closes its own window.
import { shell, report, outcome, sleep } from './common.js';

let status = null;
for (let i = 0; i < 100 && status === null; i += 1) {
  status = await fetch('http://127.0.0.1:7421/kesta/status').then((r) => r.json(), () => null);
  if (status === null) await sleep(100);
}
await report('relay', status);
await shell.window.show();
const closed = await outcome(shell.window.close());
await report('closing', closed);
