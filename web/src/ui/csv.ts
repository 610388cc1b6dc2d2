import { insideShell, openSaveDialog, saveCsvFile } from '../shell/shell';

export type CsvValue = string | number | boolean | null | undefined;

/** One cell; texts that a spreadsheet would run as a formula get an apostrophe. */
export function csvCell(value: CsvValue): string {
  if (value === null || value === undefined) return '';
  let text: string;
  if (typeof value === 'boolean') text = value ? 'Yes' : 'No';
  else if (typeof value === 'number') text = String(value);
  else text = /^[=+\-@\t\r]/.test(value) ? `'${value}` : value;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvText(header: CsvValue[], rows: CsvValue[][]): string {
  return [header, ...rows].map((row) => row.map(csvCell).join(',') + '\r\n').join('');
}

/** Saves a report; returns where it went, or null when the user cancelled. */
export async function saveCsvReport(fileName: string, csv: string): Promise<string | null> {
  const content = '\uFEFF' + csv;
  if (!insideShell()) {
    const url = URL.createObjectURL(new Blob([content], { type: 'text/csv;charset=utf-8' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    return fileName;
  }
  const path = await openSaveDialog({
    defaultPath: fileName,
    title: 'Save report',
    filters: [{ name: 'CSV (Excel)', extensions: ['csv'] }],
  });
  if (!path) return null;
  await saveCsvFile(path, content);
  return path;
}
