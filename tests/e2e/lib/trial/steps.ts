// The steps of a money trial's history: what the people at the two tills,
// the customer, the program and the main PC do, one after another.

/** The demo staff as the trial signs them in. */
export const STAFF = {
  priya: { id: 'u-cashier', name: 'Priya Nair', settles: true },
  vikram: { id: 'u-manager', name: 'Vikram Shah', settles: true },
  anita: { id: 'u-owner', name: 'Anita Rao', settles: true },
  arjun: { id: 'u-waiter', name: 'Arjun Das', settles: false },
  ravi: { id: 'u-kitchen', name: 'Ravi Kumar', settles: false },
} as const;
export type Who = keyof typeof STAFF;

/** The two looks of Cashier Control. */
export type Look = 'classic' | 'modern';
export const whoOfId = (id: string): Who | null => (Object.keys(STAFF) as Who[]).find((w) => STAFF[w].id === id) ?? null;

/**
 * The tables a history works on (demo seed): T7 is billed and unpaid, G3 and
 * G6 (a dish on hold) are not billed yet, D1 is a delivery with a customer on
 * credit and a rider, T2 and T9 are merged and billed together.
 */
export const TABLES = { T7: 'ord-7', G3: 'ord-8', G6: 'ord-9', D1: 'ord-12', T2: 'ord-4', T9: 'ord-6' } as const;
export type Table = keyof typeof TABLES;
export const BILLED_AT_START: readonly Table[] = ['T7'];
export const MERGED: readonly [Table, Table] = ['T2', 'T9'];

/** Requests of the main PC a fault may hit, by the trial's name. */
export const ROUTES = {
  payments: ['POST', '/api/v1/bills/:id/payments'],
  upiCreate: ['POST', '/api/v1/bills/:id/upi'],
  upiVerify: ['POST', '/api/v1/upi/requests/:id/verify'],
  upiCancel: ['POST', '/api/v1/upi/requests/:id/cancel'],
  upiRead: ['GET', '/api/v1/bills/:id/upi'],
  gateway: ['POST', '/api/v1/bills/:id/gateway-payment'],
  gatewayCheck: ['POST', '/api/v1/gateway-payments/:id/check'],
  gatewayCancel: ['POST', '/api/v1/gateway-payments/:id/cancel'],
  billRead: ['GET', '/api/v1/bills/:id'],
  bill: ['POST', '/api/v1/orders/:id/bill'],
  mergedBill: ['POST', '/api/v1/orders/:id/bill-merged-tables'],
  addItems: ['POST', '/api/v1/bills/:id/add-items'],
  order: ['POST', '/api/v1/orders'],
  charge: ['POST', '/api/v1/delivery-fee/override/:id'],
  logout: ['POST', '/api/v1/auth/logout'],
} as const;
export type Route = keyof typeof ROUTES;

/** answer lost (made, then cut), dropped (cut, not made), held for seconds, or answered 500, 503, 401. */
export type FaultKind = 'loseAnswer' | 'drop' | 'held' | '500' | '503' | '401';
export interface Fault {
  route: Route;
  kind: FaultKind;
  /** The press and its own repeat when 2. */
  times: number;
  /** How long a held request waits before the main PC acts on it. */
  holdMs?: number;
}

export type PayMethod = 'cash' | 'card' | 'credit' | 'upi' | 'claim' | 'gateway';

/**
 * How a gateway's QR ends: the gateway confirms it, declines it, lets it
 * expire, or the cashier cancels it (and the customer may pay it after all).
 */
export type GatewayEnd = 'success' | 'failed' | 'expired' | 'cancelled' | 'paidAfterCancel';

export type Step =
  /** At this station: a payment on the table's bill (its checkout opened first when it is not open). */
  | { kind: 'pay'; table: Table; method: PayMethod; part: boolean; fault?: Fault; gateway?: GatewayEnd }
  /** A UPI QR of the own account made in the checkout (New QR over an open one), for a part or the whole due. */
  | { kind: 'newQr'; table: Table; part: boolean; fault?: Fault }
  | { kind: 'cancelQr'; table: Table; fault?: Fault }
  /** The customer taps "I have paid" on the customer display. */
  | { kind: 'customerClaims' }
  | { kind: 'openCheckout'; table: Table; fault?: Fault }
  | { kind: 'closeCheckout' }
  /** Bill & pay on a table not billed yet. */
  | { kind: 'makeBill'; table: Table; fault?: Fault }
  /** Bill & pay on a table of a merge: the merged tables are billed together. */
  | { kind: 'billMerged'; table: Table; fault?: Fault }
  /** "Add items" in the table's checkout: the bill is taken back. */
  | { kind: 'takeBack'; table: Table; fault?: Fault }
  /** A new takeaway order from the dialog; after a failure the cashier presses again, or cancels and opens the dialog again (`reopen`). */
  | { kind: 'newOrder'; name: string; phone: string; reopen: boolean; fault?: Fault }
  /** The delivery charge of D1 changed by hand, with a manager's approval. */
  | { kind: 'deliveryCharge'; amountMinor: number; fault?: Fault }
  | { kind: 'signOut' }
  | { kind: 'signIn'; who: Who }
  /** Every session at the main PC ends. */
  | { kind: 'expire' }
  | { kind: 'reload' }
  /** kill -9 of the program, started again on its data folder; its page reloads. */
  | { kind: 'restart' }
  /** The station's record (owed.json) cannot be read, or written, until mended. */
  | { kind: 'record'; state: 'unreadable' | 'unwritable' | 'mended' }
  /** Time passes. */
  | { kind: 'pause'; ms: number }
  /** The other till (Anita at the second station; her payments may meet a fault), or a payment taken on a phone (through the main PC, no station's screen). */
  | { kind: 'other'; action: 'pays' | 'paysAll' | 'paysByPhone' | 'addsDish' | 'takesBack' | 'merges' | 'setsCharge'; table?: Table; amountMinor?: number; fault?: Fault }
  /** kill -9 of the second station's program, started again on its data folder; its page reloads. */
  | { kind: 'otherRestart' }
  /** The other till's page is loaded again (a payment of it may be on its way). */
  | { kind: 'otherReload' }
  /** The second station's record cannot be read, or written, until mended. */
  | { kind: 'otherRecord'; state: 'unreadable' | 'unwritable' | 'mended' };

export type StepKind = Step['kind'];

const GATEWAY_ENDS: Record<GatewayEnd, string> = {
  success: 'confirmed',
  failed: 'the gateway declines it',
  expired: 'the QR expires',
  cancelled: 'the cashier cancels the QR',
  paidAfterCancel: 'the cashier cancels the QR, the customer pays it after',
};

const rupees = (minor: number) => `₹${(minor / 100).toFixed(0)}`;

function faultText(f: Fault): string {
  const what = { loseAnswer: 'answer lost', drop: 'dropped', held: `held ${((f.holdMs ?? 0) / 1000).toFixed(1)} s`, '500': '500', '503': '503', '401': '401' }[f.kind];
  return ` [${ROUTES[f.route].join(' ')}: ${what}${f.times > 1 ? ` ×${f.times}` : ''}]`;
}

/** One line of the history. */
export function stepText(step: Step): string {
  const fault = 'fault' in step && step.fault ? faultText(step.fault) : '';
  switch (step.kind) {
    case 'pay':
      return `pay ${step.part ? 'part' : 'all'} of ${step.table} by ${step.method}${step.gateway && step.gateway !== 'success' ? ` (${GATEWAY_ENDS[step.gateway]})` : ''}${fault}`;
    case 'newQr':
      return `new UPI QR on ${step.table} for ${step.part ? 'a part' : 'the due'}${fault}`;
    case 'cancelQr':
      return `cancel the QR on ${step.table}${fault}`;
    case 'customerClaims':
      return 'the customer says they paid the QR on the display';
    case 'openCheckout':
      return `open the checkout of ${step.table}${fault}`;
    case 'closeCheckout':
      return 'close the checkout';
    case 'makeBill':
      return `make the bill of ${step.table}${fault}`;
    case 'billMerged':
      return `Bill & pay on merged ${step.table}${fault}`;
    case 'takeBack':
      return `take the bill of ${step.table} back${fault}`;
    case 'newOrder':
      return `new takeaway order for ${step.name} (${step.reopen ? 'reopens the dialog' : 'presses again'} after a failure)${fault}`;
    case 'deliveryCharge':
      return `delivery charge of D1 to ${rupees(step.amountMinor)}${fault}`;
    case 'signOut':
      return 'sign out';
    case 'signIn':
      return `sign in as ${step.who}`;
    case 'expire':
      return 'every session expires';
    case 'reload':
      return 'reload the page';
    case 'restart':
      return 'kill -9 the program and start it again';
    case 'record':
      return step.state === 'mended' ? 'the record is mended' : `the record becomes ${step.state}`;
    case 'otherRestart':
      return 'kill -9 the second station\'s program and start it again';
    case 'otherReload':
      return 'reload the other till\'s page';
    case 'otherRecord':
      return step.state === 'mended' ? 'the second station\'s record is mended' : `the second station's record becomes ${step.state}`;
    case 'pause':
      return `wait ${(step.ms / 1000).toFixed(0)} s`;
    case 'other': {
      const what = {
        pays: `pays ${rupees(step.amountMinor ?? 0)} cash on ${step.table}`,
        paysAll: `pays the rest of ${step.table} in cash`,
        paysByPhone: `takes ${rupees(step.amountMinor ?? 0)} cash on ${step.table} on a phone`,
        addsDish: `adds a dish to ${step.table} and sends it`,
        takesBack: `takes the bill of ${step.table} back`,
        merges: `merges ${MERGED.join(' and ')}`,
        setsCharge: `sets D1's delivery charge to ${rupees(step.amountMinor ?? 0)}`,
      }[step.action];
      return step.action === 'paysByPhone' ? `Vikram ${what}` : `the other till ${what}${fault}`;
    }
  }
}

/** Whether a step carries a fault of the main PC. */
export const faultOf = (step: Step): Fault | undefined => ('fault' in step ? step.fault : undefined);
