import type { GatewayOption } from '../api/contract/upi';

export type QrPanel = { kind: 'gateway'; gateway: GatewayOption } | { kind: 'upi' } | { kind: 'none' };

export interface QrTab {
  /** Null: the first tab (own QR or typed reference). */
  provider: string | null;
  label: string;
}

/**
 * Which QR panel a UPI payment shows: the gateway chosen on the tabs (the
 * routed one while the tabs were not used), else the own UPI QR when it is
 * on, else the plain fields.
 */
export function qrPanel(gateways: readonly GatewayOption[], chosen: string | null, tabsUsed: boolean, upiQr: boolean): QrPanel {
  const routed = gateways.find((g) => g.routed)?.provider ?? null;
  const inUse = tabsUsed || chosen !== null ? chosen : routed;
  const gateway = inUse === null ? undefined : gateways.find((g) => g.provider === inUse);
  if (gateway) return { kind: 'gateway', gateway };
  return upiQr ? { kind: 'upi' } : { kind: 'none' };
}

/** The "Pay UPI with" tabs; none without gateways. */
export function qrTabs(gateways: readonly GatewayOption[], upiQr: boolean): QrTab[] {
  if (gateways.length === 0) return [];
  return [
    { provider: null, label: upiQr ? 'Own UPI QR' : 'Enter reference' },
    ...gateways.map((g) => ({ provider: g.provider, label: g.reachable ? g.label : `${g.label} (offline)` })),
  ];
}
