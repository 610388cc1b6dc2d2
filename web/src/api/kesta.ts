import { apiGet, apiObject, apiPost, apiPut, pathPart } from './client';

export interface PairingView {
  paired: boolean;
  kind?: string;
  name?: string;
  restaurantName?: string;
  hosts?: string[];
  port?: number;
  fingerprint?: string;
  found?: boolean;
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
export const kestaPrinters = () => apiGet('/kesta/printers');
export const kestaPaper = (printer: string) => apiGet(`/kesta/paper?printer=${pathPart(printer)}`);
export const kestaSettings = () => apiGet('/kesta/settings');
export const saveKestaSettings = (choice: unknown) => apiPut('/kesta/settings', { billPrinter: choice });
export const kestaPrint = (body: unknown) => apiPost('/kesta/print', body);
