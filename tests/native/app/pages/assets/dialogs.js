// alert does not wait; confirm answers later through a promise.
import { report } from './common.js';

const alerted = window.alert('Saved.');
const asked = window.confirm('Close the till?');
await report('dialogs', { alert: alerted === undefined, confirmIsPromise: asked instanceof Promise });
