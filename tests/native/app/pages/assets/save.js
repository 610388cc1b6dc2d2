// The report-saving road: the native save dialog, then the program's
// save_csv_file with the path the test gives in the address.
import { shell, report, outcome } from './common.js';

const path = new URLSearchParams(location.search).get('path');
await report('saved', await outcome(shell.invoke('save_csv_file', { path, contents: '\ufeffTable,Total\n1,250.00\n' })));
const chosen = await outcome(shell.dialog.save({
  options: { title: 'Save report', defaultPath: 'sales.csv', filters: [{ name: 'CSV (Excel)', extensions: ['csv'] }] },
}));
await report('dialog', chosen);
