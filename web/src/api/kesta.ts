import { apiObject, apiPost, pathPart } from './client';

export interface PairingView {
  paired: boolean;
  kind?: string;
  name?: string;
  restaurantName?: string;
  hosts?: string[];
  port?: number;
  fingerprint?: string;
  found?: boolean;
  /** Why this PC's pairing file does not hold the addresses shown (a rescan could not save them). */
  saveError?: string;
}

export interface ProbeAnswer {
  host: string;
  port: number;
  fingerprint: string;
}

export const kestaStatus = () => apiObject<PairingView>('GET', '/kesta/status');
export const kestaProbe = (host: string, port: number) => apiObject<ProbeAnswer>('POST', '/kesta/probe', { host, port });
export const kestaPair = (host: string, port: number, code: string, fingerprint: string) =>
  apiObject<PairingView>('POST', '/kesta/pair', { host, port, code, fingerprint });
export const kestaForget = () => apiObject<PairingView>('POST', '/kesta/forget', {});
export const kestaFind = () => apiObject<PairingView>('POST', '/kesta/find', {});
export type PrinterMode = 'main' | 'local';
export type PrinterKind = 'thermal' | 'normal' | 'escpos';

/** Where the bills printed from this PC come out (the station's own setting). */
export interface BillPrinterChoice {
  mode: PrinterMode;
  printerName: string;
  printerKind: PrinterKind;
}

/** The answer of GET and PUT /kesta/settings. */
export interface KestaSettingsView {
  billPrinter: BillPrinterChoice;
  /** The relay has the print helper. */
  printingAvailable: boolean;
}

export interface LocalPrinter {
  name: string;
  connection: string;
  isDefault: boolean;
  port?: string;
}

export interface PrintersAnswer {
  available: boolean;
  printers: LocalPrinter[];
}

/** The paper probe: `columns` with found true (and the widths), or `columns` 32 with found false. */
export interface PaperAnswer {
  columns?: number;
  found?: boolean;
  paperName?: string;
}

export interface KestaPrintBody {
  text?: string;
  document?: string;
  test?: boolean;
}

export const kestaPrinters = () => apiObject<PrintersAnswer>('GET', '/kesta/printers');
export const kestaPaper = (printer: string) => apiObject<PaperAnswer>('GET', `/kesta/paper?printer=${pathPart(printer)}`);
export const kestaSettings = () => apiObject<KestaSettingsView>('GET', '/kesta/settings');
export const saveKestaSettings = (choice: BillPrinterChoice) => apiObject<KestaSettingsView>('PUT', '/kesta/settings', { billPrinter: choice });
export const kestaPrint = (body: KestaPrintBody) => apiPost('/kesta/print', body);

/** One entry of the station's record of money it still owes (its own shape; the relay keeps it as given). */
export interface OwedEntryBase {
  id: string;
  kind: string;
}

/** The answer of every /kesta/owed call: the whole record as saved on this PC. */
export interface OwedRecordView<E extends OwedEntryBase = OwedEntryBase> {
  entries: E[];
}

export const kestaOwed = <E extends OwedEntryBase>() => apiObject<OwedRecordView<E>>('GET', '/kesta/owed');
export const saveOwedEntry = <E extends OwedEntryBase>(entry: E) => apiObject<OwedRecordView<E>>('PUT', '/kesta/owed', { entry });
export const removeOwedEntry = <E extends OwedEntryBase>(id: string) =>
  apiObject<OwedRecordView<E>>('DELETE', `/kesta/owed?${new URLSearchParams({ id })}`);
