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
  orderRead: ['GET', '/api/v1/orders/:id'],
  switchType: ['POST', '/api/v1/orders/:id/switch-type'],
  move: ['POST', '/api/v1/orders/:id/move'],
  refund: ['POST', '/api/v1/bills/:id/refund'],
  cash: ['POST', '/api/v1/shifts/:id/cash'],
  shiftRead: ['GET', '/api/v1/shifts/:id'],
  closeShift: ['POST', '/api/v1/shifts/:id/close'],
  printKot: ['POST', '/api/v1/bills/:id/print-kot'],
  printBill: ['POST', '/api/v1/bills/:id/print'],
  lineChange: ['POST', '/api/v1/orders/:id/items/:itemId/change'],
  lineHistory: ['GET', '/api/v1/orders/:id/items/:itemId/history'],
  lineCancel: ['POST', '/api/v1/orders/:id/items/:itemId/cancel'],
  adjust: ['POST', '/api/v1/bills/:id/adjust'],
  voidBill: ['POST', '/api/v1/bills/:id/void'],
  merge: ['POST', '/api/v1/orders/merge-tables'],
  unmerge: ['POST', '/api/v1/orders/:id/unmerge-tables'],
  items: ['POST', '/api/v1/orders/:id/items'],
  riderReceive: ['POST', '/api/v1/delivery-persons/:id/cash/receive'],
  riderRead: ['GET', '/api/v1/delivery-persons/cash'],
  appAccept: ['POST', '/api/v1/shop/orders/:id/accept'],
  openShift: ['POST', '/api/v1/shifts'],
  customerSave: ['POST', '/api/v1/customers'],
  customerRead: ['GET', '/api/v1/customers'],
  waitingAdd: ['POST', '/api/v1/waiting'],
  waitingRead: ['GET', '/api/v1/waiting'],
  whatsApp: ['POST', '/api/v1/bills/:id/whatsapp'],
  whatsAppRead: ['GET', '/api/v1/bills/:id/whatsapp'],
  whatsAppRetry: ['POST', '/api/v1/whatsapp/messages/:id/retry'],
  seat: ['POST', '/api/v1/reservations/:id/status'],
  bookingsRead: ['GET', '/api/v1/reservations'],
  share: ['POST', '/api/v1/tables/:id/share'],
  floorsRead: ['GET', '/api/v1/floors'],
  kitchenLine: ['POST', '/api/v1/kitchen/lines/:id/status'],
  kitchenTicket: ['POST', '/api/v1/kitchen/tickets/:id/status'],
  kitchenResolve: ['POST', '/api/v1/kitchen/changes/:id/resolve'],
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
  /** Held, then cut before the main PC acts on it (nothing made, no answer). */
  dropAfter?: boolean;
  /** Held, then made, its answer lost. */
  loseAfter?: boolean;
  /** Held, then refused: "The bill changed meanwhile; try again." */
  refuseAfter?: boolean;
  /** The read that would tell what became of the write is cut too, as often. */
  alsoRead?: Route;
  /** That read kept cut this many times (longer than the page's other reads of it last), not as often as the write. */
  alsoReadTimes?: number;
}

export type PayMethod = 'cash' | 'card' | 'credit' | 'upi' | 'claim' | 'gateway';

/** What befalls a station's record: it cannot be read, cannot be written, or has room for one more entry only. */
export type RecordState = 'unreadable' | 'unwritable' | 'nearlyFull';

/** What the presser of a stopped payment says: it goes again, or its money was given back. */
export type Decision = 'again' | 'givenBack';

/**
 * The other writes of Cashier Control, each a dialog or a button a person
 * presses: the order type switched (P1's takeaway, to delivery and back),
 * T5's order moved to another table, a refund on the morning's paid bill
 * #1001, cash put in or taken out, the shift closed, the KOT or the bill
 * printed from a checkout, T2's Butter Naan lowered through the kitchen,
 * G6's held dish taken off, a discount, a bill voided, T2 and T9 merged
 * here or taken apart, and a dish for a table (opening a free one).
 */
export const WRITES = ['switchType', 'moveTable', 'refund', 'cashIn', 'cashOut', 'closeShift', 'printKot', 'printBill', 'lineQty', 'voidLine', 'discount', 'voidBill', 'merge', 'unmerge', 'tableDish'] as const;
export type WriteKind = (typeof WRITES)[number];

/** The orders the writes work on (demo seed): P1's takeaway, T5's order, the morning's paid bill of T1, T2's Butter Naan, G6's held dish. */
export const WRITE_ORDERS = { switchType: 'ord-10', moveTable: 'ord-5', refund: 'ord-1', lineQty: 'ord-4', voidLine: 'ord-9' } as const;
/** Free tables a move or a dish for a table goes to. */
export const FREE_TABLES = ['T1', 'T3', 'T4', 'T8', 'T10', 'T11'] as const;
export type FreeTable = (typeof FREE_TABLES)[number];
export const LOWERED_DISH = 'Butter Naan';
export const TABLE_DISH = 'Egg Bhurji';

/** The request a write's fault hits, and the read around it a fault may hit instead. */
export const WRITE_ROUTES: Record<WriteKind, { route: Route; read?: Route }> = {
  switchType: { route: 'switchType', read: 'orderRead' },
  moveTable: { route: 'move', read: 'orderRead' },
  refund: { route: 'refund', read: 'billRead' },
  cashIn: { route: 'cash', read: 'shiftRead' },
  cashOut: { route: 'cash', read: 'shiftRead' },
  closeShift: { route: 'closeShift', read: 'shiftRead' },
  printKot: { route: 'printKot' },
  printBill: { route: 'printBill' },
  lineQty: { route: 'lineChange', read: 'lineHistory' },
  voidLine: { route: 'lineCancel', read: 'orderRead' },
  discount: { route: 'adjust', read: 'billRead' },
  voidBill: { route: 'voidBill', read: 'billRead' },
  merge: { route: 'merge', read: 'orderRead' },
  unmerge: { route: 'unmerge', read: 'orderRead' },
  tableDish: { route: 'order', read: 'orderRead' },
};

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
  /**
   * Bill & pay on a table of a merge: the merged tables are billed together;
   * `meanwhile` (its answer lost, its repeat held at the main PC): the other
   * till takes the bill back and, with `addsDish`, adds a dish to the other table.
   */
  | { kind: 'billMerged'; table: Table; fault?: Fault; meanwhile?: { addsDish: boolean } }
  /** "Add items" in the table's checkout: the bill is taken back. */
  | { kind: 'takeBack'; table: Table; fault?: Fault }
  /** A new takeaway order from the dialog; after a failure the cashier presses again, or cancels and opens the dialog again (`reopen`). */
  /** `away`: the page is reloaded (or the program killed) after the first failure, before the cashier presses again. */
  /** `delivery`: a new delivery order with no box (in the Classic look; the Modern makes a PickUp order). */
  /** `giveUp`: after the first failure the dialog is cancelled and the order left as it is (the next customer is waiting). */
  | { kind: 'newOrder'; name: string; phone: string; reopen: boolean; away?: boolean; giveUp?: boolean; delivery?: boolean; fault?: Fault }
  /** The delivery charge of D1 changed by hand, with a manager's approval. */
  | { kind: 'deliveryCharge'; amountMinor: number; fault?: Fault }
  | { kind: 'signOut' }
  | { kind: 'signIn'; who: Who }
  /** Every session at the main PC ends. */
  | { kind: 'expire' }
  | { kind: 'reload' }
  /** kill -9 of the program, started again on its data folder; its page reloads. */
  | { kind: 'restart' }
  /** The station's record (owed.json) cannot be read, or written, or has room for one more entry only, until mended. */
  | { kind: 'record'; state: RecordState | 'mended' }
  /**
   * The presser of a payment stopped on its way (the page or program came
   * back before its answer was noted) decides: "Send it again", or "The
   * money was given back".
   */
  | { kind: 'decide'; choice: Decision }
  /** Time passes. */
  | { kind: 'pause'; ms: number }
  /** The other till (Anita at the second station; her payments may meet a fault), or a payment taken on a phone (through the main PC, no station's screen). */
  | { kind: 'other'; action: 'pays' | 'paysAll' | 'paysByPhone' | 'addsDish' | 'takesBack' | 'merges' | 'setsCharge'; table?: Table; amountMinor?: number; fault?: Fault }
  /** kill -9 of the second station's program, started again on its data folder; its page reloads. */
  | { kind: 'otherRestart' }
  /** The other till's page is loaded again (a payment of it may be on its way). */
  | { kind: 'otherReload' }
  /** The second station's record cannot be read, or written, until mended. */
  | { kind: 'otherRecord'; state: 'unreadable' | 'unwritable' | 'mended' }
  /**
   * Another write at this station: on `table` (a bill's table, or the free
   * table a move or a dish goes to), for `amountMinor` (refund, cash, count,
   * discount %) or a quantity; `again`: pressed again, unchanged, in the
   * dialog a failure left open (opened anew when it is not).
   */
  /** `meanwhile`: while the main PC holds the press, the other till makes the same write, or (`moves`) moves that table's order to `to`. */
  | { kind: 'write'; write: WriteKind; table?: Table | FreeTable; amountMinor?: number; quantity?: number; again?: boolean; fault?: Fault; meanwhile?: boolean | Meanwhile }
  /**
   * A cash delivery of Ramesh's is delivered; at this till "Received" for
   * the cash he holds, confirmed; `meanwhile` (while the main PC holds the
   * press): the other till receives his cash and a new cash delivery of his
   * comes.
   */
  | { kind: 'riderCash'; fault?: Fault; meanwhile?: boolean }
  /**
   * A new Food Delivery App order opened at this till, Ramesh chosen, "Accept
   * and send to kitchen" pressed; `meanwhile` (while the main PC holds the
   * press): the other till accepts it with Suresh.
   */
  | { kind: 'appAccept'; fault?: Fault; meanwhile?: boolean }
  /**
   * The presser's shift opened here with an opening cash typed (her open
   * shift closed here first); `meanwhile` (while the main PC holds the press):
   * her other screen, on the other till, opens it with ₹500.
   */
  | { kind: 'openShift'; amountMinor: number; fault?: Fault; meanwhile?: boolean }
  /**
   * A new customer typed in the customer dialog of `table`'s order ("Choose
   * a saved customer", "New customer", "Save customer"); `meanwhile` (while
   * the main PC holds the press): the other till saves the same customer.
   */
  | { kind: 'saveCustomer'; table: Table; fault?: Fault; meanwhile?: boolean }
  /**
   * A party of `guests` added to the waiting list (Reservations, "Add
   * guests"); `meanwhile` (while the main PC holds the press): the other till
   * adds the same party.
   */
  | { kind: 'addWaiting'; guests: number; fault?: Fault; meanwhile?: boolean }
  /**
   * The bill of the table sent on WhatsApp from its checkout ("Send bill" to
   * the customer's number); `meanwhile` (while the main PC holds the press):
   * the other till sends the same bill to the same number. `retry`: sent
   * without a fault, WhatsApp could not deliver it, and "Try again" is
   * pressed on it (the fault and the other till's same retry are on that).
   */
  | { kind: 'whatsApp'; table: Table; retry?: boolean; fault?: Fault; meanwhile?: boolean }
  /**
   * T11's booking (the demo's, 30 minutes ahead) seated by a new order: T11
   * tapped, "Seat … & start order", "Start order"; its fault on
   * the seated write (or, `opens`, on the order's creation). `meanwhile`
   * (while the main PC holds the press): the other till marks the booking
   * seated (`seats`), or opens an order on T11 (`opens`).
   */
  | { kind: 'seatBooking'; fault?: Fault; meanwhile?: 'seats' | 'opens' }
  /**
   * T5's order (wherever it stands) gets a shared table: "Share Table", the
   * name `suffix` typed, OK; `meanwhile` (while the main PC holds the press):
   * the other till shares the same table by the same name.
   */
  | { kind: 'shareTable'; suffix: string; fault?: Fault; meanwhile?: boolean }
  /**
   * At a kitchen screen of this station (Ravi signed in on a page of its
   * own): a new takeaway's Egg Curry tapped on (sent to preparing), its
   * ticket's Ready pressed, or a cancel request for it decided; `meanwhile`
   * (while the main PC holds the press): another kitchen screen, on the other
   * till, does the same, or moves it further / decides the other way.
   */
  | { kind: 'kitchen'; action: KitchenAction; fault?: Fault; meanwhile?: 'same' | 'other' }
  /** An owner or a manager at this station ends the hold of another person's payment on the table's bill ("End this hold"). */
  | { kind: 'endHold'; table: Table }
  /** The other till makes the same write (through the main PC, as another till would): the same record, or the order put back. */
  /** A move: of the order on `from`, or of the demo order of `order` (wherever it stands), to `table`. */
  | { kind: 'otherWrite'; write: WriteKind; table?: Table | FreeTable; from?: FreeTable; order?: Table; amountMinor?: number; quantity?: number; same?: boolean };

/** What a kitchen step presses: a dish moved on, a ticket moved on, a cancel request stopped (accept) or kept (reject). */
export type KitchenAction = 'line' | 'ticket' | 'accept' | 'reject';
export const KITCHEN_ROUTES: Record<KitchenAction, Route> = { line: 'kitchenLine', ticket: 'kitchenTicket', accept: 'kitchenResolve', reject: 'kitchenResolve' };
export const KITCHEN_DISH = 'Egg Curry';

/** The other till moves a table's order while a write at this till is held. */
export interface Meanwhile {
  moves: Table;
  to: FreeTable;
}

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
  const what = { loseAnswer: 'answer lost', drop: 'dropped', held: `held ${((f.holdMs ?? 0) / 1000).toFixed(1)} s${f.dropAfter ? ', then dropped' : f.loseAfter ? ', its answer lost' : f.refuseAfter ? ', then refused' : ''}`, '500': '500', '503': '503', '401': '401' }[f.kind];
  return ` [${ROUTES[f.route].join(' ')}: ${what}${f.times > 1 ? ` ×${f.times}` : ''}${f.alsoRead ? `; ${ROUTES[f.alsoRead].join(' ')}: dropped${(f.alsoReadTimes ?? f.times) > 1 ? ` ×${f.alsoReadTimes ?? f.times}` : ''}` : ''}]`;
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
      return `Bill & pay on merged ${step.table}${fault}${step.meanwhile ? `, the other till taking the bill back${step.meanwhile.addsDish ? ` and adding a dish to ${MERGED.find((x) => x !== step.table)}` : ''} while its repeat is held` : ''}`;
    case 'takeBack':
      return `take the bill of ${step.table} back${fault}`;
    case 'newOrder':
      return `new ${step.delivery ? 'delivery' : 'takeaway'} order for ${step.name} (${step.away ? 'leaves it' : step.giveUp ? 'cancels the dialog' : step.reopen ? 'reopens the dialog' : 'presses again'} after a failure)${fault}`;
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
      return step.state === 'mended' ? 'the record is mended' : step.state === 'nearlyFull' ? 'the record fills up to one entry short of full' : `the record becomes ${step.state}`;
    case 'decide':
      return step.choice === 'again' ? 'the presser sends the stopped payment again' : 'the presser says the stopped payment\'s money was given back';
    case 'otherRestart':
      return 'kill -9 the second station\'s program and start it again';
    case 'otherReload':
      return 'reload the other till\'s page';
    case 'otherRecord':
      return step.state === 'mended' ? 'the second station\'s record is mended' : `the second station's record becomes ${step.state}`;
    case 'pause':
      return `wait ${(step.ms / 1000).toFixed(0)} s`;
    case 'endHold':
      return `end the hold of the payment on ${step.table}`;
    case 'riderCash':
      return `receives the cash Ramesh holds after a delivery${fault}${step.meanwhile ? ', the other till receiving it and a new cash delivery of his coming meanwhile' : ''}`;
    case 'appAccept':
      return `accepts a new app order with Ramesh${fault}${step.meanwhile ? ', the other till accepting it with Suresh meanwhile' : ''}`;
    case 'seatBooking':
      return `seats T11's booking by a new order${fault}${step.meanwhile === 'seats' ? ', the other till marking it seated meanwhile' : step.meanwhile === 'opens' ? ', the other till opening an order on T11 meanwhile' : ''}`;
    case 'shareTable':
      return `shares T5's table as "${step.suffix}"${fault}${step.meanwhile ? ', the other till sharing it by the same name meanwhile' : ''}`;
    case 'kitchen': {
      const what = { line: `taps ${KITCHEN_DISH} on to preparing`, ticket: `presses Ready on the ticket of ${KITCHEN_DISH}`, accept: `stops ${KITCHEN_DISH} for its cancel request`, reject: `keeps ${KITCHEN_DISH} against its cancel request` }[step.action];
      const other = step.meanwhile === 'same' ? 'doing the same' : step.action === 'line' ? 'moving it to ready' : step.action === 'ticket' ? 'serving it' : 'deciding the other way';
      return `at a kitchen screen: ${what}${fault}${step.meanwhile ? `, another kitchen screen ${other} meanwhile` : ''}`;
    }
    case 'openShift':
      return `opens the shift with ₹${step.amountMinor / 100}${fault}${step.meanwhile ? ', the same person opening it with ₹500 at the other till meanwhile' : ''}`;
    case 'saveCustomer':
      return `saves a new customer from ${step.table}'s order${fault}${step.meanwhile ? ', the other till saving the same customer meanwhile' : ''}`;
    case 'addWaiting':
      return `adds a party of ${step.guests} to the waiting list${fault}${step.meanwhile ? ', the other till adding the same party meanwhile' : ''}`;
    case 'whatsApp':
      if (step.retry) return `sends the bill of ${step.table} on WhatsApp, tries the undelivered message again${fault}${step.meanwhile ? ', the other till trying it again meanwhile' : ''}`;
      return `sends the bill of ${step.table} on WhatsApp${fault}${step.meanwhile ? ', the other till sending it to the same number meanwhile' : ''}`;
    case 'write':
      return `${step.again ? 'press again: ' : ''}${writeText(step)}${fault}${typeof step.meanwhile === 'object' ? `, the other till moving ${step.meanwhile.moves}'s order to ${step.meanwhile.to} meanwhile` : step.meanwhile ? ', the other till making the same write meanwhile' : ''}`;
    case 'otherWrite':
      return `the other till ${step.same ? '(the same person) ' : ''}${writeText(step, true)}`;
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

/** What a write does, in a few words. */
function writeText(step: Extract<Step, { kind: 'write' | 'otherWrite' }>, other = false): string {
  const amount = rupees(step.amountMinor ?? 0);
  switch (step.write) {
    case 'switchType':
      return `switches P1's order to the other type`;
    case 'moveTable':
      return `moves ${'order' in step && step.order ? `${step.order}'s order` : 'from' in step && step.from ? `the order on ${step.from}` : "T5's order"} to ${step.table}`;
    case 'refund':
      return `refunds ${amount} cash on #1001`;
    case 'cashIn':
      return `puts ${amount} cash in`;
    case 'cashOut':
      return `takes ${amount} cash out`;
    case 'closeShift':
      return `closes ${other ? 'a' : 'the'} shift counting ${amount}`;
    case 'printKot':
      return `prints the KOT of ${step.table}`;
    case 'printBill':
      return `prints the bill of ${step.table}`;
    case 'lineQty':
      return other ? `lowers T2's ${LOWERED_DISH} by one` : `lowers T2's ${LOWERED_DISH} to ${step.quantity}`;
    case 'voidLine':
      return `takes G6's held dish off`;
    case 'discount':
      return `gives ${step.amountMinor}% off ${step.table}'s bill`;
    case 'voidBill':
      return `voids the bill of ${step.table}`;
    case 'merge':
      return `merges ${MERGED.join(' and ')}`;
    case 'unmerge':
      return `takes ${MERGED.join(' and ')} apart`;
    case 'tableDish':
      return `adds ${TABLE_DISH} for ${step.table}`;
  }
}
