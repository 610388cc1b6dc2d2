// Shows its window at once, as the interface does after its first status check.
import { shell, report, outcome } from './common.js';

const shown = await outcome(shell.window.show().then(() => shell.window.setFocus()));
await report('shown', shown);
