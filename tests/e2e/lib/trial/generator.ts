// Draws a history from a seed: what a restaurant's tills do, one step after
// another, each drawn from what the steps before left open (who is signed in,
// which checkout is up, which tables are billed), with faults of the main PC
// on the requests, and now and then the natural next moves after a step that
// left something unsettled (a "story"). Only the seed and the weights decide:
// the same seed and weights give the same history.

import { random, type Random } from './random.ts';
import { BILLED_AT_START, KITCHEN_ROUTES, MERGED, STAFF, WRITE_ROUTES, type Fault, type KitchenAction, type FaultKind, type FreeTable, type GatewayEnd, type Look, type PayMethod, type RecordState, type Route, type Step, type Table, type Who, type WriteKind } from './steps.ts';

export const DEFAULT_WEIGHTS = {
  // How often each kind of step is drawn, where it can be.
  pay: 6,
  newQr: 2.5,
  cancelQr: 0.8,
  customerClaims: 0.8,
  openCheckout: 1.2,
  closeCheckout: 1.5,
  makeBill: 1.5,
  billMerged: 1.5,
  takeBack: 0.8,
  newOrder: 1,
  deliveryCharge: 0.8,
  signOut: 1.5,
  signIn: 4,
  expire: 0.6,
  reload: 0.8,
  restart: 0.6,
  record: 0.6,
  /** How often a damaged record is one entry short of full, beside unreadable (1) and unwritable (1). */
  recordFull: 0.4,
  pause: 1,
  otherPays: 1.5,
  otherDish: 1,
  otherTakesBack: 0.5,
  otherMerges: 1,
  otherCharge: 0.4,
  // The other writes of Cashier Control (lib/trial/writes.ts), and the other till's same writes drawn alone.
  switchType: 0.5,
  moveTable: 0.4,
  refund: 0.4,
  cashIn: 0.3,
  cashOut: 0.3,
  closeShift: 0.1,
  /** Received for the cash a delivery person holds, after a cash delivery of his. */
  riderCash: 0.3,
  /** A new app order accepted with Ramesh (the other till may accept it with Suresh meanwhile). */
  appAccept: 0.2,
  /** The presser's shift opened with an opening cash (her other screen may open it with ₹500 meanwhile). */
  openShift: 0.15,
  /** A new customer saved from an order's customer dialog (the other till may save the same one meanwhile). */
  saveCustomer: 0.15,
  /** A party added to the waiting list (the other till may add the same party meanwhile). */
  addWaiting: 0.15,
  /** The bill sent on WhatsApp from its checkout (the other till may send it to the same number meanwhile). */
  whatsApp: 0.2,
  /** The chance that the message sent is undelivered and tried again (the fault on the retry). */
  whatsAppRetry: 0.35,
  /** T11's booking seated by a new order (the other till may mark it seated, or open an order on T11, meanwhile). */
  seatBooking: 0.15,
  /** T5's table shared by a name typed (the other till may share it by the same name meanwhile). */
  shareTable: 0.2,
  /** At a kitchen screen of this station: a dish tapped on, or a ticket's Ready (another kitchen screen may move it meanwhile). */
  kitchenMove: 0.2,
  /** At a kitchen screen of this station: a cancel request decided (another kitchen screen may decide it meanwhile). */
  kitchenDecide: 0.15,
  /** The chance that the other kitchen screen acting meanwhile moves the dish further or decides the other way (else does the same). */
  kitchenOther: 0.5,
  printKot: 0.3,
  printBill: 0.3,
  lineQty: 0.4,
  voidLine: 0.2,
  discount: 0.3,
  voidBill: 0.2,
  mergeHere: 0.3,
  unmergeHere: 0.3,
  tableDish: 0.4,
  otherWrites: 0.4,
  /** The chance, after each step, that the second station's program is killed or its record damaged (drawn apart from the steps above). */
  otherEvent: 0.07,
  otherRestart: 1,
  otherRecord: 0.8,
  // How the presses pay.
  cash: 3,
  card: 2,
  credit: 1,
  upi: 2,
  claim: 1,
  gateway: 1,
  // How a gateway's QR ends.
  gwSuccess: 3,
  gwFailed: 1,
  gwExpired: 0.5,
  gwCancelled: 0.7,
  gwPaidAfterCancel: 0.7,
  // Who signs in.
  priya: 5,
  vikram: 1.5,
  anita: 1,
  arjun: 1,
  ravi: 1,
  // The chance that a write carries a fault of the main PC, and which.
  fault: 0.45,
  loseAnswer: 3,
  drop: 2,
  held: 3,
  status500: 1,
  status503: 1,
  status401: 1,
  /** The chance that a fault hits a read around the step instead of its write. */
  readFault: 0.15,
  /** The chance that a lost or dropped answer is lost again on the station's own repeat. */
  twice: 0.4,
  /** The chance that a payment at the other till meets a fault of the main PC. */
  otherFault: 0.35,
  // The chance of each story after the step that starts it.
  awayWhileHeld: 0.6,
  /** After a payment the main PC holds: the program is killed, a manager ends its hold, and it lands after. */
  holdEnded: 0.15,
  /** In that story: the other till takes the whole bill before the hold is ended (the payment held lands on a paid bill). */
  holdEndedPaid: 0.4,
  /** After a payment the main PC holds: it is refused while the record cannot be written, and the page or program comes back. */
  refusedUnnoted: 0.15,
  /** In that story: its presser, told the refusal, gave the money back (else still holds it and sends it again). */
  givenBack: 0.5,
  /** After a payment the main PC holds: the program is killed meanwhile; the main PC records it, refuses it or never gets it; its presser comes back and decides. */
  stoppedDecided: 0.15,
  /** In that story: the presser says the money was given back (else sends it again). */
  stoppedGivenBack: 0.6,
  // In that story, what the main PC made of the payment: recorded it, refused it, or never got it.
  stoppedRecorded: 1,
  stoppedRefused: 1,
  stoppedDropped: 1,
  /** After a payment refused while its checkout was closed: the checkout is opened again before "Seen". */
  openAfterRefusal: 0.4,
  // How the presser of a held payment goes away: signs out, the session expires, or closes the checkout while the other till pays.
  awaySignOut: 1,
  awayExpire: 1,
  awayClosed: 1,
  mergedRetry: 0.5,
  /** After Bill & pay on merged tables whose answer is lost: while its repeat is held, the other till takes the bill back (and may add a dish to the other table). */
  mergedMeanwhile: 0.5,
  staleQrAway: 0.25,
  keptThenDamaged: 0.35,
  chargeRetry: 0.5,
  /** After a new order got no answer twice: the page is reloaded or the program killed, and the same order typed again. */
  orderReload: 0.4,
  /** The chance that a new order is a delivery (else a takeaway), with no box. */
  delivery: 0.35,
  /** After a new order got no answer twice: the next customer's new order comes at once. */
  nextCustomer: 0.4,
  /** After a write got no answer twice or was held: the other till makes the same write (or puts it back), and the presser presses again. */
  writeRetry: 0.6,
  /** The chance that a dish for a free table is for T11, booked 30 minutes ahead (its tap says it is reserved and makes nothing), else T1. */
  reservedDish: 0.3,
  /** The chance that a merge held at the main PC has T9's order moved at the other till meanwhile. */
  mergeMoved: 0.5,
  /** The chance that a write held at the main PC is then cut, never made. */
  heldDropped: 0.4,
  /** The chance that a write whose answer is lost has the read that would tell cut too. */
  readToo: 0.3,
  /** The chance that T2's Butter Naan is lowered to none (else to a quantity between). */
  lineToNone: 0.33,
  /** In that case, the chance that the read stays cut for eight reads, longer than the page's other reads of it last. */
  readCutLong: 0.3,
  /** After the dish's quantity was lowered: the dialog is opened again and the same quantity typed. */
  lineReopen: 0.4,
  /** After the other till's payment is held: its program is killed, its page reloaded, or it pays again. */
  otherAway: 0.8,
  /** After the other till's payment got no answer twice: its record is damaged, its program restarted, and it pays again. */
  otherKeptThenDamaged: 0.4,
  /** The chance that a new QR is for a part of the due. */
  qrPart: 0.4,
  /** After the record is left room for one entry only: a QR is asked for at once. */
  qrWhenFull: 0.3,
  /**
   * Steps of a history that start a story on purpose (a "lead": a step and
   * the faults and moves that make the story, LEADS below); consecutive seeds
   * take the leads in turn, so that a few dozen histories hold every story.
   */
  leads: 5,
  /** The chance that a history is driven in the Modern look of Cashier Control (else the Classic). */
  modern: 0.3,
  /** Steps drawn per history (stories add theirs). */
  steps: 8,
};
export type Weights = typeof DEFAULT_WEIGHTS;
export type WeightName = keyof Weights;

/** The other writes of Cashier Control off, for the presets of money stories. */
const NO_WRITES = { switchType: 0, moveTable: 0, refund: 0, cashIn: 0, cashOut: 0, closeShift: 0, riderCash: 0, appAccept: 0, openShift: 0, saveCustomer: 0, addWaiting: 0, whatsApp: 0, seatBooking: 0, shareTable: 0, kitchenMove: 0, kitchenDecide: 0, printKot: 0, printBill: 0, lineQty: 0, voidLine: 0, discount: 0, voidBill: 0, mergeHere: 0, unmergeHere: 0, tableDish: 0, otherWrites: 0 } as const;

/** The steps of money and orders drawn rarely, for the presets of the other writes. */
const NO_WRITES_ELSE = { ...NO_WRITES, pay: 1, newQr: 0.3, cancelQr: 0.1, customerClaims: 0.1, newOrder: 0.2, deliveryCharge: 0.1, otherPays: 0.5, otherDish: 0.3, otherCharge: 0.1 } as const;

/** Every fault of the main PC off; a preset turns on those its story needs. */
const NO_FAULT = { loseAnswer: 0, drop: 0, held: 0, status500: 0, status503: 0, status401: 0 } as const;

/**
 * Named weights that draw a fault's story in a few seeds, without the leads (`--weights
 * <name>`, or `<name>,pay=3` to change one more); the README lists them.
 */
export const PRESETS = {
  lostPayments: {
    about: 'payments whose answer is lost or dropped, also on their own repeat; kept through reloads, restarts and a damaged record',
    weights: { ...NO_WRITES, pay: 20, cash: 4, card: 2, credit: 0.5, upi: 0, claim: 0, gateway: 0, fault: 0.9, ...NO_FAULT, loseAnswer: 3, drop: 4, status503: 0.5, readFault: 0, twice: 0.7, keptThenDamaged: 0.6 },
  },
  refusals: {
    about: 'payments the main PC holds while the other till pays the same bill: refused while the checkout is closed, the presser away or signed out',
    weights: { ...NO_WRITES, pay: 16, cash: 4, card: 2, upi: 0, claim: 0, gateway: 0, otherPays: 4, fault: 0.8, ...NO_FAULT, held: 5, drop: 1, readFault: 0, awayWhileHeld: 1, otherFault: 0.2 },
  },
  recordFaults: {
    about: 'a record that cannot be read or written while payments and QRs are kept, at both stations, with reloads and restarts',
    weights: { ...NO_WRITES, pay: 10, newQr: 4, record: 4, reload: 2, restart: 2, otherEvent: 0.2, otherRecord: 2, fault: 0.7, ...NO_FAULT, loseAnswer: 2, drop: 3, readFault: 0, twice: 0.8, keptThenDamaged: 1 },
  },
  qrs: {
    about: 'UPI QRs asked for without an answer, left asking too much after a part paid elsewhere, claimed by the customer',
    weights: { ...NO_WRITES, newQr: 10, cancelQr: 2, customerClaims: 3, pay: 6, upi: 4, claim: 2, otherPays: 3, fault: 0.6, ...NO_FAULT, loseAnswer: 2, drop: 2, held: 1, staleQrAway: 1 },
  },
  merges: {
    about: 'tables merged at the other till, billed together without an answer, taken back and billed again',
    weights: { ...NO_WRITES, otherMerges: 6, billMerged: 6, otherDish: 2, otherTakesBack: 2, pay: 2, fault: 0.8, ...NO_FAULT, loseAnswer: 3, drop: 2, readFault: 0, twice: 0.8, mergedRetry: 1, mergedMeanwhile: 0.5 },
  },
  newOrders: {
    about: 'new orders whose creation gets no answer, pressed again or typed again in a new dialog',
    weights: { ...NO_WRITES, newOrder: 10, fault: 0.8, ...NO_FAULT, loseAnswer: 3, drop: 3, readFault: 0, twice: 0.8 },
  },
  charges: {
    about: 'the delivery charge changed without an answer while the other till sets another',
    weights: { ...NO_WRITES, deliveryCharge: 8, otherCharge: 2, fault: 0.8, ...NO_FAULT, loseAnswer: 3, drop: 1, readFault: 0, twice: 0.8, chargeRetry: 1 },
  },
  writes: {
    about: 'every other write of Cashier Control, with faults, the other till\'s same writes between the tries, and the presses again',
    weights: {
      ...NO_WRITES_ELSE,
      switchType: 2, moveTable: 2, refund: 2, cashIn: 1.5, cashOut: 1, closeShift: 0.4, printKot: 1.5, printBill: 1.5, lineQty: 2, voidLine: 1, discount: 1.5, voidBill: 1, mergeHere: 1.5, unmergeHere: 1.5, tableDish: 2, otherWrites: 1.5,
      fault: 0.7, ...NO_FAULT, loseAnswer: 3, drop: 2, held: 1, status500: 0.5, status503: 0.5, readFault: 0.2, twice: 0.7, writeRetry: 0.8, lineReopen: 0.5, steps: 14,
    },
  },
  switches: {
    about: 'the order type switched without an answer while the other till switches it back',
    weights: { ...NO_WRITES_ELSE, switchType: 8, otherWrites: 0.5, fault: 0.9, ...NO_FAULT, loseAnswer: 4, drop: 1, readFault: 0, twice: 0.9, writeRetry: 1 },
  },
  drawer: {
    about: 'refunds and cash moves held or dropped while the other till records an identical one, and the shift closed without an answer',
    weights: { ...NO_WRITES_ELSE, refund: 5, cashIn: 4, cashOut: 2, closeShift: 0.8, fault: 0.9, ...NO_FAULT, held: 3, drop: 3, loseAnswer: 2, readFault: 0.3, twice: 0.5, writeRetry: 1 },
  },
  tables: {
    about: 'a free table opened without an answer whose order the other till moves, orders moved, dishes added for a table',
    weights: { ...NO_WRITES_ELSE, tableDish: 6, moveTable: 3, otherWrites: 1, fault: 0.8, ...NO_FAULT, loseAnswer: 4, drop: 1, readFault: 0, twice: 0.9, writeRetry: 1 },
  },
  prints: {
    about: 'the KOT and the bill printed from the checkout without an answer, and pressed again',
    weights: { ...NO_WRITES_ELSE, printKot: 5, printBill: 5, makeBill: 1, fault: 0.8, ...NO_FAULT, loseAnswer: 4, drop: 1, readFault: 0, twice: 0.5, writeRetry: 1 },
  },
  kitchen: {
    about: 'dishes and tickets moved on and cancel requests decided at a kitchen screen without an answer, while another kitchen screen acts',
    weights: { ...NO_WRITES_ELSE, kitchenMove: 4, kitchenDecide: 4, fault: 0.8, ...NO_FAULT, loseAnswer: 3, drop: 2, held: 3, twice: 0.5, writeRetry: 1, steps: 6 },
  },
  lines: {
    about: 'a dish lowered through the kitchen, the dialog opened again, the other till lowering it too; a held dish taken off',
    weights: { ...NO_WRITES_ELSE, lineQty: 6, voidLine: 1, otherWrites: 1, fault: 0.5, ...NO_FAULT, loseAnswer: 3, drop: 1, readFault: 0, twice: 0.8, writeRetry: 1, lineReopen: 0.7, reload: 1, restart: 0.5 },
  },
  bills: {
    about: 'discounts and voided bills without an answer, bills made again, tables merged and taken apart here and at the other till',
    weights: { ...NO_WRITES_ELSE, discount: 3, voidBill: 3, makeBill: 3, mergeHere: 2, unmergeHere: 2, otherMerges: 1, otherWrites: 1, fault: 0.8, ...NO_FAULT, loseAnswer: 3, drop: 1, status503: 0.5, readFault: 0.2, twice: 0.8, writeRetry: 1 },
  },
} satisfies Record<string, { about: string; weights: Partial<Record<keyof typeof DEFAULT_WEIGHTS, number>> }>;
export type PresetName = keyof typeof PRESETS;

/** "lostPayments,pay=3,fault=0.8": presets and values over the defaults, in order; an unknown name or a value that is not a number is refused. */
export function readWeights(text: string | undefined): Weights {
  const weights = { ...DEFAULT_WEIGHTS };
  for (const part of (text ?? '').split(',').map((p) => p.trim()).filter(Boolean)) {
    if (!part.includes('=')) {
      const preset = PRESETS[part as PresetName];
      if (!preset) throw new Error(`unknown preset "${part}" (known: ${Object.keys(PRESETS).join(', ')})`);
      // A preset draws its own stories: no leads, unless it is told after.
      Object.assign(weights, { leads: 0 }, preset.weights);
      continue;
    }
    const [name, value] = part.split('=');
    if (!(name in weights)) throw new Error(`unknown weight "${name}" (known: ${Object.keys(weights).join(', ')})`);
    const number = Number(value);
    if (value === undefined || value.trim() === '' || !Number.isFinite(number) || number < 0) throw new Error(`weight ${name} needs a number of 0 or more, not "${value}"`);
    weights[name as WeightName] = number;
  }
  return weights;
}

/** The weights as readWeights reads them: the changes from the defaults, or from the preset they differ least from. */
export function weightsText(weights: Weights): string {
  const from = (base: Weights) => (Object.keys(weights) as WeightName[]).filter((k) => weights[k] !== base[k]).map((k) => `${k}=${weights[k]}`);
  let best = from(DEFAULT_WEIGHTS);
  for (const name of Object.keys(PRESETS) as PresetName[]) {
    const changes = from(readWeights(name));
    if (changes.length + 1 < best.length) best = [name, ...changes];
  }
  return best.join(',');
}

/** What the generator believes the steps so far left; the run may differ, and its drivers read the screen. */
export interface Model {
  view: 'signin' | 'cashier' | 'kitchen';
  who: Who | null;
  checkout: Table | null;
  billed: Set<Table>;
  paid: Set<Table>;
  merged: boolean;
  qr: Table | null;
  record: 'ok' | RecordState;
  presser: Who;
  /** New orders started so far: each is for another customer. */
  orders: number;
  /** The second station's record. */
  otherRecord: 'ok' | 'unreadable' | 'unwritable';
  /** Where T5's order stands. */
  t5At: string;
  /** G6's held dish was taken off. */
  heldGone: boolean;
  /** What stays of T2's Butter Naan. */
  naan: number;
  /** P1's order type switched so many times, here and at the other till. */
  switches: number;
  /** T11's booking was seated (or tried): T11 then has an order, and no booking is made for it again. */
  seated?: boolean;
  /** Tables shared so far: each share types the next name. */
  shares?: number;
}

export function startModel(): Model {
  return { view: 'cashier', who: 'priya', checkout: null, billed: new Set(BILLED_AT_START), paid: new Set(), merged: false, qr: null, record: 'ok', presser: 'priya', orders: 0, otherRecord: 'ok', t5At: 'T5', heldGone: false, naan: 3, switches: 0 };
}

const PART_AMOUNTS = [10000, 20000, 50000, 100000];
const NAMES = [
  ['Meera Iyer', '9876500011'],
  ['Rohan Kapoor', '9876500022'],
  ['Lakshmi Rao', '9876500033'],
] as const;

/** The customer of the model's next new order: each new order is another customer's. */
function customer(orders: number): { name: string; phone: string } {
  const [name, phone] = NAMES[orders % NAMES.length];
  const round = Math.floor(orders / NAMES.length);
  return { name: round ? `${name} ${round + 1}` : name, phone: `${phone.slice(0, -1)}${round}` };
}

const payable = (m: Model) => [...m.billed].filter((t) => !m.paid.has(t));
const unbilled = (m: Model, tables: readonly Table[]) => tables.filter((t) => !m.billed.has(t));

function drawFault(rng: Random, w: Weights, route: Route, read?: Route, chance = w.fault): Fault | undefined {
  if (!rng.chance(chance)) return undefined;
  const kind = rng.weighted<FaultKind>({ loseAnswer: w.loseAnswer, drop: w.drop, held: w.held, '500': w.status500, '503': w.status503, '401': w.status401 });
  const onRead = read !== undefined && rng.chance(w.readFault);
  const lost = kind === 'loseAnswer' || kind === 'drop';
  return {
    route: onRead ? read : route,
    kind: onRead && kind === 'loseAnswer' ? 'drop' : kind,
    times: lost && rng.chance(w.twice) ? 2 : 1,
    ...(kind === 'held' ? { holdMs: rng.int(20, 60) * 100 } : {}),
  };
}

type Candidate = () => Step;

/** The steps that make sense now, each with its weight. */
function candidates(m: Model, rng: Random, w: Weights): [number, Candidate][] {
  const list: [number, Candidate][] = [];
  const add = (weight: number, make: Candidate) => {
    if (weight > 0) list.push([weight, make]);
  };
  const settles = m.view === 'cashier' && m.who !== null && STAFF[m.who].settles;
  const open = payable(m);
  if (settles && open.length > 0) {
    const table = () => (m.checkout && open.includes(m.checkout) && rng.chance(0.7) ? m.checkout : rng.pick(open));
    add(w.pay, () => {
      const method = rng.weighted<PayMethod>({ cash: w.cash, card: w.card, credit: w.credit, upi: w.upi, claim: w.claim, gateway: w.gateway });
      const route: Route = method === 'upi' || method === 'claim' ? 'upiVerify' : method === 'gateway' ? 'gateway' : 'payments';
      return { kind: 'pay', table: table(), method, part: rng.chance(0.6), fault: drawFault(rng, w, route, 'billRead') };
    });
    add(w.newQr, () => ({ kind: 'newQr', table: table(), part: rng.chance(w.qrPart), fault: drawFault(rng, w, 'upiCreate', 'upiRead') }));
    add(m.qr ? w.cancelQr : w.cancelQr / 4, () => ({ kind: 'cancelQr', table: m.qr ?? table(), fault: drawFault(rng, w, 'upiCancel') }));
    add(w.openCheckout, () => ({ kind: 'openCheckout', table: rng.pick(open), fault: drawFault(rng, w, 'billRead') }));
    add(w.takeBack, () => ({ kind: 'takeBack', table: table(), fault: drawFault(rng, w, 'addItems') }));
  }
  if (m.qr) add(w.customerClaims, () => ({ kind: 'customerClaims' }));
  if (m.view === 'cashier' && m.checkout) add(w.closeCheckout, () => ({ kind: 'closeCheckout' }));
  if (settles) {
    const toBill = unbilled(m, ['G3', 'G6', 'D1']);
    if (toBill.length > 0) add(w.makeBill, () => ({ kind: 'makeBill', table: rng.pick(toBill), fault: drawFault(rng, w, 'bill') }));
    if (m.merged && !m.billed.has('T2')) add(w.billMerged, () => billMerged(rng, w));
    add(w.deliveryCharge, () => ({ kind: 'deliveryCharge', amountMinor: rng.int(4, 20) * 500, fault: drawFault(rng, w, 'charge') }));
  }
  if (m.view === 'cashier') {
    add(w.newOrder, () => {
      return { kind: 'newOrder', ...customer(m.orders), reopen: rng.chance(0.5), ...(rng.chance(w.delivery) ? { delivery: true } : {}), fault: drawFault(rng, w, 'order') };
    });
  }
  if (m.view !== 'signin') add(w.signOut, () => ({ kind: 'signOut' }));
  if (m.view === 'signin') add(w.signIn, () => ({ kind: 'signIn', who: drawWho(rng, w) }));
  if (m.view !== 'signin') add(w.expire, () => ({ kind: 'expire' }));
  add(w.reload, () => ({ kind: 'reload' }));
  add(w.restart, () => ({ kind: 'restart' }));
  add(w.record, () => ({ kind: 'record', state: m.record === 'ok' ? rng.weighted<RecordState>({ unreadable: 1, unwritable: 1, nearlyFull: w.recordFull }) : 'mended' }));
  add(w.pause, () => ({ kind: 'pause', ms: rng.int(3, 12) * 1000 }));
  if (open.length > 0) {
    add(w.otherPays, () => ({ kind: 'other', action: 'pays', table: rng.pick(open), amountMinor: rng.pick([10000, 20000, 50000]) }));
    add(w.otherPays / 3, () => ({ kind: 'other', action: 'paysByPhone', table: rng.pick(open), amountMinor: rng.pick([10000, 20000]) }));
    add(w.otherPays / 4, () => ({ kind: 'other', action: 'paysAll', table: rng.pick(open) }));
    add(w.otherTakesBack, () => ({ kind: 'other', action: 'takesBack', table: rng.pick(open) }));
  }
  const dishes = unbilled(m, ['T2', 'T9', 'G3', 'G6']);
  if (dishes.length > 0) add(w.otherDish, () => ({ kind: 'other', action: 'addsDish', table: rng.pick(dishes) }));
  if (!m.merged && !m.billed.has('T2') && !m.billed.has('T9')) add(w.otherMerges, () => ({ kind: 'other', action: 'merges' }));
  add(w.otherCharge, () => ({ kind: 'other', action: 'setsCharge', amountMinor: rng.int(4, 20) * 500 }));
  writes(m, rng, w, add, settles, open);
  return list;
}

/**
 * Bill & pay on a table of the merge. Its answer lost once, the other till
 * may take the bill back meanwhile: after the press's repeat, the page reads
 * the order and finds no bill, so it bills the group again.
 */
function billMerged(rng: Random, w: Weights): Step {
  const table = rng.pick(MERGED);
  const fault = drawFault(rng, w, 'mergedBill');
  if (fault?.kind !== 'loseAnswer' || !rng.chance(w.mergedMeanwhile)) return { kind: 'billMerged', table, fault };
  // Lost once: a repeat whose answer is lost too ends the press without a read of the order.
  return { kind: 'billMerged', table, fault: { ...fault, times: 1 }, meanwhile: { addsDish: rng.chance(0.5) } };
}

/** Writes the other till can make the same of. */
const SAME_ELSEWHERE: readonly WriteKind[] = ['switchType', 'moveTable', 'refund', 'cashIn', 'cashOut', 'lineQty'];

/** Tables a move of T5's order goes to, and free tables a dish opens. */
const MOVE_TO: readonly FreeTable[] = ['T3', 'T4', 'T8', 'T10'];

/** The other writes of Cashier Control that make sense now, and the other till's same writes. */
function writes(m: Model, rng: Random, w: Weights, add: (weight: number, make: Candidate) => void, settles: boolean, open: Table[]): void {
  const here = (write: WriteKind, extra: Partial<Extract<Step, { kind: 'write' }>> = {}): Step => {
    const { route, read } = WRITE_ROUTES[write];
    const fault = drawFault(rng, w, route, read);
    // Held at the main PC: it may be cut after all, and the other till may make the same write meanwhile.
    if (fault?.kind === 'held' && rng.chance(w.heldDropped)) fault.dropAfter = true;
    // Its answer lost, and the read that would tell what became of it cut too.
    if (fault?.kind === 'loseAnswer' && fault.route === route && read && rng.chance(w.readToo)) {
      fault.alsoRead = read;
      if (rng.chance(w.readCutLong)) fault.alsoReadTimes = 8;
    }
    const meanwhile = fault?.kind === 'held' && fault.route === route && SAME_ELSEWHERE.includes(write) && rng.chance(w.writeRetry);
    // A merge held while the other till moves T9's order to another table: made (its answer lost) or cut.
    if (write === 'merge' && fault?.kind === 'held' && fault.route === route && rng.chance(w.mergeMoved)) {
      if (!fault.dropAfter) fault.loseAfter = true;
      return { kind: 'write', write, ...extra, fault, meanwhile: { moves: 'T9', to: rng.pick(MOVE_TO.filter((x) => x !== m.t5At)) } };
    }
    return { kind: 'write', write, ...extra, fault, ...(meanwhile ? { meanwhile } : {}) };
  };
  const cashier = m.view === 'cashier' && m.who !== null && m.who !== 'ravi';
  const unbilledPair = !m.billed.has('T2') && !m.billed.has('T9');
  if (cashier) {
    add(w.moveTable, () => here('moveTable', { table: rng.pick(MOVE_TO.filter((x) => x !== m.t5At)) }));
    if (!m.billed.has('T2') && m.naan > 0) add(w.lineQty, () => here('lineQty', { quantity: m.naan > 1 && !rng.chance(w.lineToNone) ? rng.int(1, m.naan - 1) : 0 }));
    if (!m.heldGone && !m.billed.has('G6')) add(w.voidLine, () => here('voidLine'));
    add(w.tableDish, () => here('tableDish', { table: rng.chance(w.reservedDish) ? 'T11' : 'T1' }));
    if (!m.merged && unbilledPair) add(w.mergeHere, () => here('merge'));
    if (m.merged && unbilledPair) add(w.unmergeHere, () => here('unmerge'));
    if (!m.seated) add(w.seatBooking, () => seatBooking(rng, w));
    if ((m.shares ?? 0) < SHARE_NAMES.length) add(w.shareTable, () => shareTable(rng, w, SHARE_NAMES[m.shares ?? 0]));
  }
  if (settles) {
    add(w.switchType, () => here('switchType'));
    add(w.refund, () => here('refund', { amountMinor: rng.pick([2000, 5000]) }));
    add(w.cashIn, () => here('cashIn', { amountMinor: rng.pick([10000, 50000]) }));
    add(w.cashOut, () => here('cashOut', { amountMinor: rng.pick([5000, 12000]) }));
    add(w.closeShift, () => here('closeShift', { amountMinor: rng.int(0, 40) * 5000 }));
    add(w.riderCash, () => {
      const fault = drawFault(rng, w, 'riderReceive', 'riderRead');
      // Held long enough for the other till's Received and a delivery to come first, on a busy machine too.
      if (fault?.kind === 'held') fault.holdMs = Math.max(fault.holdMs ?? 0, 10_000);
      return { kind: 'riderCash', fault, ...(fault?.kind === 'held' && fault.route === 'riderReceive' && rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
    });
    add(w.appAccept, () => {
      const fault = drawFault(rng, w, 'appAccept');
      if (fault?.kind !== 'held') return { kind: 'appAccept', fault };
      // Held long enough for the other till's accept to come first and its list to drop the order, on a busy machine too;
      // then refused (already accepted), cut, or made and its answer lost.
      fault.holdMs = Math.max(fault.holdMs ?? 0, 10_000);
      if (rng.chance(w.heldDropped)) fault.dropAfter = true;
      else if (rng.chance(0.4)) fault.loseAfter = true;
      return { kind: 'appAccept', fault, ...(rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
    });
    add(w.openShift, () => {
      const amountMinor = rng.pick([0, 100000, 200000]);
      const fault = drawFault(rng, w, 'openShift');
      if (fault?.kind !== 'held') return { kind: 'openShift', amountMinor, fault };
      // Held long enough for her other screen's open to come first; then refused (open already), cut, or its answer lost.
      fault.holdMs = Math.max(fault.holdMs ?? 0, 8000);
      if (rng.chance(w.heldDropped)) fault.dropAfter = true;
      else if (rng.chance(0.5)) fault.loseAfter = true;
      return { kind: 'openShift', amountMinor, fault, ...(rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
    });
    add(w.addWaiting, () => ({ kind: 'addWaiting', guests: rng.int(2, 6), ...sameTwice(drawFault(rng, w, 'waitingAdd', 'waitingRead')) }));
    const own = unbilled(m, ['G3', 'G6']);
    if (own.length > 0) add(w.saveCustomer, () => ({ kind: 'saveCustomer', table: rng.pick(own), ...sameTwice(drawFault(rng, w, 'customerSave', 'customerRead')) }));
    if (open.length > 0) {
      add(w.whatsApp, () => {
        const table = rng.pick(open);
        const retry = rng.chance(w.whatsAppRetry);
        const route: Route = retry ? 'whatsAppRetry' : 'whatsApp';
        const fault = drawFault(rng, w, route, retry ? undefined : 'whatsAppRead');
        if (fault?.kind !== 'held' || fault.route !== route) return { kind: 'whatsApp', table, ...(retry ? { retry } : {}), fault };
        // Held long enough for the other till's message to come first; then made, cut, or made with its answer lost.
        fault.holdMs = Math.max(fault.holdMs ?? 0, 8000);
        if (rng.chance(w.heldDropped)) fault.dropAfter = true;
        else if (rng.chance(0.5)) fault.loseAfter = true;
        return { kind: 'whatsApp', table, ...(retry ? { retry } : {}), fault, ...(rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
      });
      add(w.printKot, () => here('printKot', { table: rng.pick(open) }));
      add(w.printBill, () => here('printBill', { table: rng.pick(open) }));
      add(w.discount, () => here('discount', { table: rng.pick(open), amountMinor: rng.pick([5, 10]) }));
      add(w.voidBill, () => here('voidBill', { table: rng.pick(open) }));
    }
  }
  // The other till's same writes, drawn alone.
  const others: Step[] = [
    { kind: 'otherWrite', write: 'switchType' },
    { kind: 'otherWrite', write: 'moveTable', table: rng.pick(MOVE_TO.filter((x) => x !== m.t5At)) },
    { kind: 'otherWrite', write: 'refund', amountMinor: 2000 },
    { kind: 'otherWrite', write: 'cashIn', amountMinor: 10000, same: true },
    ...(m.billed.has('T2') || m.naan === 0 ? [] : [{ kind: 'otherWrite', write: 'lineQty' } as Step]),
    ...(m.merged && unbilledPair ? [{ kind: 'otherWrite', write: 'unmerge' } as Step] : []),
  ];
  add(w.otherWrites, () => rng.pick(others));
  // The kitchen's writes: at a kitchen screen of this station's own, whoever the till's page is signed in to.
  add(w.kitchenMove, () => kitchenStep(rng, w, rng.chance(0.5) ? 'line' : 'ticket'));
  add(w.kitchenDecide, () => kitchenStep(rng, w, rng.chance(0.5) ? 'accept' : 'reject'));

  /** A write of a new record: held long enough for the other till's same record to come first, then cut or its answer lost. */
  function sameTwice(fault: Fault | undefined): { fault?: Fault; meanwhile?: boolean } {
    if (fault?.kind !== 'held' || fault.route.endsWith('Read')) return fault ? { fault } : {};
    fault.holdMs = Math.max(fault.holdMs ?? 0, 8000);
    if (rng.chance(w.heldDropped)) fault.dropAfter = true;
    else if (rng.chance(0.6)) fault.loseAfter = true;
    return { fault, ...(rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
  }
}

/** The names shared tables are given, one after another in a history. */
const SHARE_NAMES = ['A', 'B', 'C', 'D'] as const;

/** T11's booking seated: the fault on the seated write, or held on the order's creation while the other till opens an order on T11. */
function seatBooking(rng: Random, w: Weights): Step {
  const fault = drawFault(rng, w, 'seat');
  if (fault?.kind === 'loseAnswer' && rng.chance(w.readToo)) fault.alsoRead = 'bookingsRead';
  if (fault?.kind !== 'held') return { kind: 'seatBooking', fault };
  // Held long enough for the other till's write to come first, on a busy machine too; then cut, made with its answer lost, or answered.
  fault.holdMs = Math.max(fault.holdMs ?? 0, 8000);
  if (rng.chance(w.heldDropped)) fault.dropAfter = true;
  else if (rng.chance(0.4)) fault.loseAfter = true;
  if (!rng.chance(w.writeRetry)) return { kind: 'seatBooking', fault };
  if (rng.chance(0.5)) return { kind: 'seatBooking', fault, meanwhile: 'seats' };
  return { kind: 'seatBooking', fault: { ...fault, route: 'order' }, meanwhile: 'opens' };
}

/** A table shared by a name: its fault on the share (its answer lost, the floors read after it may be cut too). */
function shareTable(rng: Random, w: Weights, suffix: string): Step {
  const fault = drawFault(rng, w, 'share');
  if (fault?.kind === 'loseAnswer' && rng.chance(w.readToo)) fault.alsoRead = 'floorsRead';
  if (fault?.kind !== 'held') return { kind: 'shareTable', suffix, fault };
  fault.holdMs = Math.max(fault.holdMs ?? 0, 6000);
  if (rng.chance(w.heldDropped)) fault.dropAfter = true;
  else if (rng.chance(0.4)) fault.loseAfter = true;
  return { kind: 'shareTable', suffix, fault, ...(rng.chance(w.writeRetry) ? { meanwhile: true } : {}) };
}

/** A kitchen press, with the faults of the other writes: lost, cut (once or twice), held while another kitchen screen acts. */
function kitchenStep(rng: Random, w: Weights, action: KitchenAction): Step {
  const fault = drawFault(rng, { ...w, status500: 0, status503: 0, status401: 0 }, KITCHEN_ROUTES[action]);
  if (fault?.kind !== 'held') return { kind: 'kitchen', action, fault };
  // Held long enough for the other kitchen screen to act first, on a busy machine too; then made, cut, or made with its answer lost.
  fault.holdMs = Math.max(fault.holdMs ?? 0, 8000);
  if (rng.chance(w.heldDropped)) fault.dropAfter = true;
  else if (rng.chance(0.4)) fault.loseAfter = true;
  return { kind: 'kitchen', action, fault, ...(rng.chance(w.writeRetry) ? { meanwhile: rng.chance(w.kitchenOther) ? ('other' as const) : ('same' as const) } : {}) };
}

function drawWho(rng: Random, w: Weights): Who {
  return rng.weighted<Who>({ priya: w.priya, vikram: w.vikram, anita: w.anita, arjun: w.arjun, ravi: w.ravi });
}

/** What a step leaves, as far as the generator can tell. */
export function apply(m: Model, step: Step): void {
  const signedOut = () => {
    m.view = 'signin';
    m.who = null;
    m.checkout = null;
  };
  switch (step.kind) {
    case 'pay':
      m.checkout = step.table;
      if (m.who) m.presser = m.who;
      if (!step.part) m.paid.add(step.table);
      if (step.method === 'upi' || step.method === 'claim' || step.method === 'gateway') m.qr = null;
      break;
    case 'newQr':
      m.checkout = step.table;
      m.qr = step.table;
      break;
    case 'cancelQr':
      m.qr = null;
      break;
    case 'openCheckout':
      m.checkout = step.table;
      break;
    case 'closeCheckout':
      m.checkout = null;
      break;
    case 'makeBill':
      m.billed.add(step.table);
      m.checkout = step.table;
      break;
    case 'billMerged':
      for (const t of MERGED) m.billed.add(t);
      m.checkout = step.table;
      break;
    case 'takeBack':
      for (const t of MERGED.includes(step.table) ? MERGED : [step.table]) m.billed.delete(t);
      m.checkout = null;
      break;
    case 'newOrder':
      m.orders += 1;
      m.checkout = null;
      break;
    case 'deliveryCharge':
      m.checkout = null;
      break;
    case 'signOut':
    case 'expire':
    case 'reload':
    case 'restart':
      signedOut();
      break;
    case 'signIn':
      m.who = step.who;
      m.view = step.who === 'ravi' ? 'kitchen' : 'cashier';
      m.checkout = null;
      break;
    case 'record':
      m.record = step.state === 'mended' ? 'ok' : step.state;
      break;
    case 'otherRecord':
      m.otherRecord = step.state === 'mended' ? 'ok' : step.state;
      break;
    case 'otherRestart':
    case 'otherReload':
    case 'endHold':
    case 'decide':
    case 'riderCash':
    case 'appAccept':
    case 'openShift':
    case 'saveCustomer':
    case 'addWaiting':
      break;
    case 'seatBooking':
      m.seated = true;
      m.checkout = null;
      break;
    case 'shareTable':
      m.shares = (m.shares ?? 0) + 1;
      m.checkout = null;
      break;
    case 'kitchen':
      break;
    case 'write':
    case 'otherWrite':
      if (step.write === 'moveTable' && !('from' in step && step.from) && !('order' in step && step.order) && step.table) m.t5At = step.table;
      if (step.kind === 'write' && step.write === 'voidLine') m.heldGone = true;
      if (step.write === 'lineQty') m.naan = step.kind === 'write' ? (step.quantity ?? m.naan) : Math.max(0, m.naan - 1);
      if (step.write === 'switchType') m.switches += 1;
      if (step.write === 'merge') m.merged = true;
      if (step.write === 'unmerge') m.merged = false;
      if (step.kind === 'write' && step.write === 'voidBill' && step.table) {
        for (const t of MERGED.includes(step.table as Table) ? MERGED : [step.table as Table]) m.billed.delete(t);
        m.checkout = null;
      }
      if (step.kind === 'write' && ['printKot', 'printBill', 'discount'].includes(step.write) && step.table) m.checkout = step.table as Table;
      break;
    case 'other':
      if (step.action === 'merges') m.merged = true;
      if (step.action === 'paysAll' && step.table) m.paid.add(step.table);
      if (step.action === 'takesBack' && step.table) for (const t of MERGED.includes(step.table) ? MERGED : [step.table]) m.billed.delete(t);
      break;
    case 'customerClaims':
      m.qr = null;
      break;
    case 'pause':
      break;
    case 'whatsApp':
      m.checkout = step.table;
      break;
  }
}

/** The natural next moves after a step that left something unsettled, when the story is drawn. */
function story(m: Model, step: Step, rng: Random, w: Weights, base: Weights = w): Step[] {
  const fault = 'fault' in step ? step.fault : undefined;
  if (step.kind === 'pay' && fault?.kind === 'held' && fault.route === 'payments' && (step.method === 'cash' || step.method === 'card') && rng.chance(w.holdEnded)) {
    // Held long, its answer lost; the program is killed, a manager ends the hold, the payment lands after, its presser comes back.
    Object.assign(fault, { holdMs: 25_000, loseAfter: true });
    const presser = m.presser;
    // Or the other till, which knows nothing of the hold, takes the whole bill first: the hold is ended on a paid bill.
    // A part: the bill then shows no payment of the same words as it.
    const paid = rng.chance(w.holdEndedPaid);
    if (paid) Object.assign(step, { part: true });
    return [
      { kind: 'restart' },
      { kind: 'signIn', who: 'vikram' },
      ...(paid ? [{ kind: 'other', action: 'paysAll', table: step.table } as Step] : []),
      { kind: 'endHold', table: step.table },
      { kind: 'pause', ms: 20_000 },
      { kind: 'signOut' },
      { kind: 'signIn', who: presser },
    ];
  }
  if (step.kind === 'pay' && fault?.kind === 'held' && fault.route === 'payments' && (step.method === 'cash' || step.method === 'card') && rng.chance(w.refusedUnnoted)) {
    // Refused while the record cannot note it; the other till takes money; the program or page comes back on a mended record.
    // A part, so that the same payment sent again would still fit in what is due.
    Object.assign(step, { part: true });
    Object.assign(fault, { holdMs: 3000, refuseAfter: true });
    // Back, the payment was stopped on its way: its presser sends it again, or says its money was given back.
    return [
      { kind: 'record', state: 'unwritable' },
      { kind: 'other', action: 'pays', table: step.table, amountMinor: 10000 },
      rng.chance(0.5) ? { kind: 'restart' } : { kind: 'reload' },
      { kind: 'record', state: 'mended' },
      { kind: 'signIn', who: m.presser },
      { kind: 'decide', choice: rng.chance(w.givenBack) ? 'givenBack' : 'again' },
    ];
  }
  if (step.kind === 'pay' && fault?.kind === 'held' && fault.route === 'payments' && (step.method === 'cash' || step.method === 'card') && rng.chance(w.stoppedDecided)) {
    // Stopped on its way by a kill -9: whatever the main PC made of it, its presser then says the money was given back, or sends it again.
    const end = rng.weighted({ loseAfter: w.stoppedRecorded, refuseAfter: w.stoppedRefused, dropAfter: w.stoppedDropped });
    // Held long enough for the kill to come first; its presser back once the main PC acted on it.
    Object.assign(fault, { holdMs: 10_000, [end]: true });
    return [{ kind: 'restart' }, { kind: 'pause', ms: 10_000 }, { kind: 'signIn', who: m.presser }, { kind: 'decide', choice: rng.chance(w.stoppedGivenBack) ? 'givenBack' : 'again' }];
  }
  if (step.kind === 'pay' && fault?.kind === 'held' && fault.route === 'payments' && rng.chance(w.awayWhileHeld)) {
    const how = rng.weighted({ signOut: w.awaySignOut, expire: w.awayExpire, closed: w.awayClosed });
    if (how !== 'closed') return [{ kind: how }];
    const away: Step[] = [{ kind: 'closeCheckout' }, { kind: 'other', action: 'paysAll', table: step.table }];
    // Held long enough for the other till to pay the rest first: the press is refused with its checkout closed.
    fault.holdMs = Math.max(fault.holdMs ?? 0, 9000);
    if (!rng.chance(w.openAfterRefusal)) return away;
    // The whole due, held long: a part paid at the other till meanwhile leaves it refused while its checkout is
    // closed, the bill still open; the bill's checkout is opened again before "Seen" is pressed.
    Object.assign(step, { part: false });
    Object.assign(fault, { holdMs: 9000 });
    return [{ kind: 'closeCheckout' }, { kind: 'other', action: 'pays', table: step.table, amountMinor: 10000 }, { kind: 'pause', ms: 6000 }, { kind: 'openCheckout', table: step.table }];
  }
  // The bill is still open after it (a part, or a payment that was not made): its QR comes while the record is damaged.
  const stillOpen = step.kind === 'pay' && (step.part || fault?.kind === 'drop');
  if (step.kind === 'pay' && stillOpen && fault && fault.route === 'payments' && fault.times > 1 && (fault.kind === 'loseAnswer' || fault.kind === 'drop') && rng.chance(w.keptThenDamaged)) {
    const presser = m.presser;
    return [{ kind: 'record', state: 'unreadable' }, rng.chance(0.5) ? { kind: 'reload' } : { kind: 'restart' }, { kind: 'signIn', who: presser }, { kind: 'newQr', table: step.table, part: false }];
  }
  if (step.kind === 'billMerged' && fault && fault.times > 1 && (fault.kind === 'loseAnswer' || fault.kind === 'drop') && rng.chance(w.mergedRetry)) {
    return [
      { kind: 'other', action: 'takesBack', table: step.table },
      { kind: 'other', action: 'addsDish', table: MERGED.find((t) => t !== step.table)! },
      { kind: 'billMerged', table: step.table },
    ];
  }
  if (step.kind === 'newQr' && !step.part && !fault && rng.chance(w.staleQrAway)) {
    const next: Step[] = [{ kind: 'closeCheckout' }, { kind: 'signOut' }];
    const who = rng.pick<Who | null>(['ravi', 'arjun', null]);
    if (who) next.push({ kind: 'signIn', who });
    next.push({ kind: 'other', action: 'paysByPhone', table: step.table, amountMinor: 10000 }, { kind: 'pause', ms: 20000 });
    return next;
  }
  if (step.kind === 'write') return writeStory(step, rng, w);
  // Room for one entry left in the record: a QR is asked for at once (a QR needs two, its ask and its money).
  const open = payable(m);
  if (step.kind === 'record' && step.state === 'nearlyFull' && m.view === 'cashier' && m.who !== null && STAFF[m.who].settles && open.length > 0 && base.newQr > 0 && rng.chance(w.qrWhenFull)) {
    return [{ kind: 'newQr', table: rng.pick(open), part: false }];
  }
  if (step.kind === 'newOrder' && fault?.route === 'order' && fault.kind === 'loseAnswer' && fault.times > 1 && rng.chance(w.orderReload)) {
    // The page is reloaded (or the program killed) before the creation is settled; the same order is typed again (a delivery order as one: a takeaway order is another order).
    step.away = true;
    return [
      rng.chance(0.5) ? { kind: 'reload' } : { kind: 'restart' },
      { kind: 'signIn', who: m.who && m.who !== 'ravi' ? m.who : 'priya' },
      { kind: 'newOrder', name: step.name, phone: step.phone, reopen: step.reopen, ...(step.delivery ? { delivery: true } : {}) },
    ];
  }
  if (step.kind === 'newOrder' && !step.away && fault?.route === 'order' && fault.kind === 'loseAnswer' && fault.times > 1 && rng.chance(w.nextCustomer)) {
    // Made without an answer, the dialog cancelled; the next customer comes (no box either): their press must make their own order.
    step.giveUp = true;
    return [{ kind: 'newOrder', ...customer(m.orders + 1), reopen: false, ...(step.delivery ? { delivery: true } : {}) }];
  }
  if (step.kind === 'deliveryCharge' && fault && fault.times > 1 && fault.kind === 'loseAnswer' && rng.chance(w.chargeRetry)) {
    return [
      { kind: 'other', action: 'setsCharge', amountMinor: step.amountMinor + 1500 },
      { kind: 'deliveryCharge', amountMinor: step.amountMinor },
    ];
  }
  return [];
}

/**
 * After a write that got no answer twice, or was held: the other till's same
 * write (the same record, the order put back, or the order moved on), then
 * the presser presses again. A dish's quantity lowered is typed again in a
 * dialog opened anew.
 */
function writeStory(step: Extract<Step, { kind: 'write' }>, rng: Random, w: Weights): Step[] {
  const fault = step.fault;
  const again: Step = { kind: 'write', write: step.write, table: step.table, amountMinor: step.amountMinor, quantity: step.quantity, again: true };
  if (step.write === 'lineQty' && rng.chance(w.lineReopen)) return [{ kind: 'write', write: 'lineQty', quantity: step.quantity }];
  // T9's order moved meanwhile: pressed again if it did not end as done, and the order put back on T9.
  if (typeof step.meanwhile === 'object') return [again, { kind: 'otherWrite', write: 'moveTable', order: step.meanwhile.moves, table: step.meanwhile.moves }];
  if (step.meanwhile) return [again];
  const unsettled = fault && (fault.kind === 'held' || ((fault.kind === 'loseAnswer' || fault.kind === 'drop') && fault.times > 1));
  if (!unsettled || !rng.chance(w.writeRetry)) return [];
  switch (step.write) {
    case 'switchType':
    case 'unmerge':
    case 'merge':
      return [{ kind: 'otherWrite', write: step.write === 'switchType' ? 'switchType' : step.write === 'merge' ? 'unmerge' : 'merge' }, again];
    case 'moveTable':
      return [{ kind: 'otherWrite', write: 'moveTable', table: rng.pick(MOVE_TO.filter((x) => x !== step.table)) }, again];
    case 'refund':
      return [{ kind: 'otherWrite', write: 'refund', amountMinor: step.amountMinor }, again];
    case 'cashIn':
    case 'cashOut':
      return [{ kind: 'otherWrite', write: step.write, amountMinor: step.amountMinor, same: true }, again];
    case 'lineQty':
      return [{ kind: 'otherWrite', write: 'lineQty' }, again];
    case 'tableDish':
      // The order the tap made without an answer is moved on at the other till; the table is tapped again.
      return [{ kind: 'otherWrite', write: 'moveTable', from: step.table as FreeTable, table: rng.pick(MOVE_TO) }, { ...again, again: false }];
    default:
      return [again];
  }
}

/**
 * What is drawn apart from the steps, from a stream of its own (so that the
 * steps a seed draws stay the same as more is drawn here): how a gateway's QR
 * ends, a fault on the other till's payment, and its stories.
 */
function decorate(step: Step, extra: Random, w: Weights): void {
  if (step.kind === 'pay' && step.method === 'gateway' && !step.gateway) {
    step.gateway = extra.weighted<GatewayEnd>({ success: w.gwSuccess, failed: w.gwFailed, expired: w.gwExpired, cancelled: w.gwCancelled, paidAfterCancel: w.gwPaidAfterCancel });
    // A fault meant for the gateway hits the making of its QR, its check, or its cancel.
    if (step.fault?.route === 'gateway') {
      const cancels = step.gateway === 'cancelled' || step.gateway === 'paidAfterCancel';
      step.fault.route = extra.pick<Route>(cancels ? ['gateway', 'gatewayCancel'] : ['gateway', 'gatewayCheck']);
    }
  }
  if (step.kind === 'other' && (step.action === 'pays' || step.action === 'paysAll') && !step.fault) {
    step.fault = drawFault(extra, w, 'payments', 'billRead', w.otherFault);
  }
}

/** The other till's next moves after its payment met a fault, when drawn. */
function otherStory(step: Step, extra: Random, w: Weights): Step[] {
  if (step.kind !== 'other' || !step.fault || step.fault.route !== 'payments' || !step.table) return [];
  const again: Step = { kind: 'other', action: 'pays', table: step.table, amountMinor: 10000 };
  if (step.fault.kind === 'held' && extra.chance(w.otherAway)) return extra.pick<Step[]>([[{ kind: 'otherRestart' }], [{ kind: 'otherReload' }], [again]]);
  if (step.fault.times > 1 && (step.fault.kind === 'loseAnswer' || step.fault.kind === 'drop') && extra.chance(w.otherKeptThenDamaged)) {
    return [{ kind: 'otherRecord', state: 'unreadable' }, { kind: 'otherRestart' }, again];
  }
  return [];
}

/** Now and then, between steps: the second station's program is killed, or its record damaged or mended. */
function otherEvent(m: Model, extra: Random, w: Weights): Step[] {
  if (!extra.chance(w.otherEvent)) return [];
  const kind = extra.weighted<'otherRestart' | 'otherRecord'>({ otherRestart: w.otherRestart, otherRecord: w.otherRecord });
  if (kind === 'otherRestart') return [{ kind }];
  return [{ kind, state: m.otherRecord === 'ok' ? extra.pick(['unreadable', 'unwritable'] as const) : 'mended' }];
}

/** The look a seed's history drives, from a stream of its own. */
export function lookOf(seed: number, weights: Weights = DEFAULT_WEIGHTS): Look {
  return random((seed ^ 0x2545f491) >>> 0).chance(weights.modern) ? 'modern' : 'classic';
}

/** Every kind of step off: a lead turns on those that make its story. */
const NO_STEPS = {
  pay: 0, newQr: 0, cancelQr: 0, customerClaims: 0, openCheckout: 0, closeCheckout: 0, makeBill: 0, billMerged: 0, takeBack: 0, newOrder: 0, deliveryCharge: 0,
  signOut: 0, signIn: 0, expire: 0, reload: 0, restart: 0, record: 0, pause: 0, otherPays: 0, otherDish: 0, otherTakesBack: 0, otherMerges: 0, otherCharge: 0, ...NO_WRITES,
} as const;
/** A lead is drawn by a cashier who settles: signed in again when the history left none. */
const BY_PRIYA = { signIn: 1, priya: 1, vikram: 0, anita: 0, arjun: 0, ravi: 0 } as const;
/** A payment's lead: on a bill still open, else a bill made first (without a fault). */
const onBill = (m: Model, weights: Partial<Weights>): Partial<Weights> => (payable(m).length > 0 ? weights : { makeBill: 1, fault: 0 });
const CASH_OR_CARD = { cash: 1, card: 1, credit: 0, upi: 0, claim: 0, gateway: 0 } as const;
const ONE_FAULT = (kind: keyof typeof NO_FAULT, more: Partial<Weights> = {}) => ({ fault: 1, ...NO_FAULT, [kind]: 1, readFault: 0, ...more });
const HELD_PAY = { pay: 1, ...CASH_OR_CARD, ...ONE_FAULT('held'), holdEnded: 0, refusedUnnoted: 0, stoppedDecided: 0, awayWhileHeld: 0 } as const;
const heldPay = (more: Partial<Weights>) => (m: Model) => onBill(m, { ...HELD_PAY, ...more });

export interface Lead {
  /** The weights over the defaults for its draws: only its step, with the faults and moves of its story (or, first, what its step needs). */
  weights: (m: Model) => Partial<Weights>;
  /** Whether a drawn step is the one that starts its story (until then, up to LEAD_TRIES draws are made with its weights). */
  starts: (step: Step) => boolean;
  /** Its story leaves T2 and T9 billed, which the stories of T2's dishes need unbilled: it comes after the history's other leads. */
  last?: boolean;
}
const LEAD_TRIES = 4;
const isWrite = (step: Step, ...writes: WriteKind[]) => step.kind === 'write' && writes.includes(step.write) && !step.again;

/**
 * The stories a history starts on purpose, one for each fault of the
 * station the trial knows (lib/trial/mutants.ts names the story each one
 * needs): consecutive seeds take them in turn.
 */
export const LEADS = {
  // A new customer or waiting-list party held while the other till makes the same record, or its answer lost, or cut (on the press again too).
  customerSavedElsewhere: { weights: () => ({ saveCustomer: 1, ...ONE_FAULT('loseAnswer', { held: 1 }), twice: 0.5, heldDropped: 0, writeRetry: 1 }), starts: (s) => s.kind === 'saveCustomer' },
  waitingAddedElsewhere: { weights: () => ({ addWaiting: 1, ...ONE_FAULT('loseAnswer', { held: 1 }), twice: 0.5, heldDropped: 0, writeRetry: 1 }), starts: (s) => s.kind === 'addWaiting' },
  lostPayment: { weights: (m) => onBill(m, { pay: 1, ...CASH_OR_CARD, ...ONE_FAULT('drop') }), starts: (s) => s.kind === 'pay' },
  lostAnswerPayment: { weights: (m) => onBill(m, { pay: 1, ...CASH_OR_CARD, ...ONE_FAULT('loseAnswer') }), starts: (s) => s.kind === 'pay' },
  refusedWhileClosed: { weights: heldPay({ awayWhileHeld: 1, awaySignOut: 0, awayExpire: 0, openAfterRefusal: 0 }), starts: (s) => s.kind === 'pay' },
  refusedThenOpened: { weights: heldPay({ awayWhileHeld: 1, awaySignOut: 0, awayExpire: 0, openAfterRefusal: 1 }), starts: (s) => s.kind === 'pay' },
  refusedUnnoted: { weights: heldPay({ refusedUnnoted: 1 }), starts: (s) => s.kind === 'pay' },
  stoppedGivenBack: { weights: heldPay({ stoppedDecided: 1, stoppedGivenBack: 1, stoppedRefused: 0, stoppedDropped: 0 }), starts: (s) => s.kind === 'pay' },
  stoppedDecided: { weights: heldPay({ stoppedDecided: 1 }), starts: (s) => s.kind === 'pay' },
  holdEnded: { weights: heldPay({ holdEnded: 1, holdEndedPaid: 0 }), starts: (s) => s.kind === 'pay' },
  holdEndedOnPaid: { weights: heldPay({ holdEnded: 1, holdEndedPaid: 1 }), starts: (s) => s.kind === 'pay' },
  keptThenUnreadable: { weights: (m) => onBill(m, { pay: 1, ...CASH_OR_CARD, ...ONE_FAULT('drop'), twice: 1, keptThenDamaged: 1 }), starts: (s) => s.kind === 'pay' },
  qrLost: { weights: (m) => onBill(m, { newQr: 1, ...ONE_FAULT('loseAnswer') }), starts: (s) => s.kind === 'newQr' },
  staleQr: { weights: (m) => onBill(m, { newQr: 1, qrPart: 0, fault: 0, staleQrAway: 1 }), starts: (s) => s.kind === 'newQr' },
  qrWithoutRoom: { weights: (m) => (m.view === 'signin' ? {} : m.record !== 'ok' ? { record: 1 } : onBill(m, { record: 1, recordFull: 1e6, qrWhenFull: 1 })), starts: (s) => s.kind === 'record' && s.state === 'nearlyFull' },
  mergedBilledAgain: {
    weights: (m) => (m.merged ? { billMerged: 1, ...ONE_FAULT('loseAnswer'), mergedMeanwhile: 1 } : { otherMerges: 1 }),
    starts: (s) => s.kind === 'billMerged',
    last: true,
  },
  orderLost: { weights: () => ({ newOrder: 1, ...ONE_FAULT('loseAnswer'), twice: 1, orderReload: 0, nextCustomer: 0 }), starts: (s) => s.kind === 'newOrder' },
  orderLostThenAnother: { weights: () => ({ newOrder: 1, ...ONE_FAULT('loseAnswer'), twice: 1, orderReload: 0, nextCustomer: 1 }), starts: (s) => s.kind === 'newOrder' },
  orderLostReloaded: { weights: () => ({ newOrder: 1, ...ONE_FAULT('loseAnswer'), twice: 1, orderReload: 1 }), starts: (s) => s.kind === 'newOrder' },
  chargeElsewhere: { weights: () => ({ deliveryCharge: 1, ...ONE_FAULT('loseAnswer'), twice: 1, chargeRetry: 1 }), starts: (s) => s.kind === 'deliveryCharge' },
  refundDropped: { weights: () => ({ refund: 1, ...ONE_FAULT('drop') }), starts: (s) => isWrite(s, 'refund') },
  refundHeldElsewhere: { weights: () => ({ refund: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1 }), starts: (s) => isWrite(s, 'refund') },
  // A booking's seated write held, then cut (said, never silent); a shared table held while the other till shares the same name.
  seatedElsewhere: { weights: () => ({ seatBooking: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 0 }), starts: (s) => s.kind === 'seatBooking' },
  sharedElsewhere: { weights: () => ({ shareTable: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1 }), starts: (s) => s.kind === 'shareTable' },
  cashDropped: { weights: () => ({ cashIn: 1, cashOut: 1, ...ONE_FAULT('drop') }), starts: (s) => isWrite(s, 'cashIn', 'cashOut') },
  cashHeldElsewhere: { weights: () => ({ cashIn: 1, cashOut: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1 }), starts: (s) => isWrite(s, 'cashIn', 'cashOut') },
  printLost: { weights: (m) => onBill(m, { printKot: 1, printBill: 1, ...ONE_FAULT('loseAnswer') }), starts: (s) => isWrite(s, 'printKot', 'printBill') },
  lineReopened: { weights: () => ({ lineQty: 1, lineToNone: 0, fault: 0.5, lineReopen: 1 }), starts: (s) => isWrite(s, 'lineQty') && (s.kind === 'write' && (s.quantity ?? 0) > 0) },
  lineHistoryCut: { weights: () => ({ lineQty: 1, ...ONE_FAULT('held'), readFault: 1, lineReopen: 0 }), starts: (s) => isWrite(s, 'lineQty') },
  discountDropped: { weights: (m) => onBill(m, { discount: 1, ...ONE_FAULT('drop') }), starts: (s) => isWrite(s, 'discount') },
  tableMovedMeanwhile: { weights: () => ({ tableDish: 1, reservedDish: 0, ...ONE_FAULT('loseAnswer'), twice: 1, readToo: 0, writeRetry: 1 }), starts: (s) => isWrite(s, 'tableDish') },
  // A switch back to takeaway: P1 first switched to delivery, without a fault, when it is a takeaway.
  switchBackLost: {
    weights: (m) => (m.switches % 2 === 1 ? { switchType: 1, ...ONE_FAULT('loseAnswer'), twice: 1, writeRetry: 1 } : { switchType: 1, fault: 0 }),
    starts: (s) => isWrite(s, 'switchType') && 'fault' in s && !!s.fault,
  },
  closeShiftUnread: { weights: () => ({ closeShift: 1, ...ONE_FAULT('loseAnswer'), readToo: 1, twice: 1, writeRetry: 1 }), starts: (s) => isWrite(s, 'closeShift') },
  mergeWhileMoved: {
    weights: (m) => (m.merged ? { unmergeHere: 1, fault: 0 } : { mergeHere: 1, ...ONE_FAULT('held'), heldDropped: 0, mergeMoved: 1 }),
    starts: (s) => isWrite(s, 'merge') && 'fault' in s && !!s.fault,
  },
  readBackCut: { weights: () => ({ moveTable: 1, ...ONE_FAULT('loseAnswer'), twice: 1, readToo: 1, readCutLong: 1, writeRetry: 0 }), starts: (s) => isWrite(s, 'moveTable') },
  shiftOpenedElsewhere: { weights: () => ({ openShift: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1 }), starts: (s) => s.kind === 'openShift' },
  appAcceptedElsewhere: { weights: () => ({ appAccept: 1, ...ONE_FAULT('held'), writeRetry: 1 }), starts: (s) => s.kind === 'appAccept' },
  whatsAppElsewhere: { weights: (m) => onBill(m, { whatsApp: 1, whatsAppRetry: 0, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1 }), starts: (s) => s.kind === 'whatsApp' },
  kitchenDecidedElsewhere: { weights: () => ({ kitchenDecide: 1, ...ONE_FAULT('held'), heldDropped: 1, writeRetry: 1, kitchenOther: 1 }), starts: (s) => s.kind === 'kitchen' },
  riderCashMeanwhile: { weights: () => ({ riderCash: 1, ...ONE_FAULT('held'), writeRetry: 1 }), starts: (s) => s.kind === 'riderCash' },
  unmergeDropped: {
    weights: (m) => (m.merged ? { unmergeHere: 1, ...ONE_FAULT('drop'), twice: 1, writeRetry: 1 } : { mergeHere: 1, fault: 0 }),
    starts: (s) => isWrite(s, 'unmerge') && 'fault' in s && !!s.fault,
  },
} satisfies Record<string, Lead>;
export type LeadName = keyof typeof LEADS;
const LEAD_NAMES = Object.keys(LEADS) as LeadName[];

/** A lead's weights over the history's: only its steps, and none of those the history's weights turn off. */
function leadWeights(weights: Weights, lead: Partial<Weights>): Weights {
  const w: Weights = { ...weights, ...NO_STEPS, ...BY_PRIYA, ...lead };
  for (const name of Object.keys(NO_STEPS) as WeightName[]) if (weights[name] === 0) w[name] = 0;
  return w;
}

/**
 * The leads of a seed's history, spread over the list so that one history
 * leans on stories of different writes; consecutive seeds take the next ones.
 */
export function leadsOf(seed: number, weights: Weights = DEFAULT_WEIGHTS): LeadName[] {
  const count = Math.min(Math.floor(weights.leads), LEAD_NAMES.length);
  const stride = Math.ceil(LEAD_NAMES.length / Math.max(1, count));
  return Array.from({ length: count }, (_, j) => LEAD_NAMES[(seed + j * stride) % LEAD_NAMES.length]);
}

/** The history of a seed: `weights.steps` drawn steps, and the stories they start. */
export function generate(seed: number, weights: Weights = DEFAULT_WEIGHTS): Step[] {
  const rng = random(seed);
  const extra = random((seed ^ 0x5f3759df) >>> 0);
  const model = startModel();
  const steps: Step[] = [];
  const queued: Step[] = [];
  // Where each lead starts among the drawn steps (from a stream of its own); one lead waits for the one before.
  const place = random((seed ^ 0x1b873593) >>> 0);
  const waiting = leadsOf(seed, weights)
    .map((name) => ({ name, at: place.int(0, Math.max(0, weights.steps - 1)), last: 'last' in LEADS[name] && LEADS[name].last }))
    .sort((a, b) => Number(a.last) - Number(b.last) || a.at - b.at);
  let lead: { name: LeadName; tries: number } | null = null;
  let drawn = 0;
  while (drawn < weights.steps || queued.length > 0 || lead !== null || waiting.length > 0) {
    let step: Step;
    if (queued.length > 0) step = queued.shift()!;
    else {
      if (!lead && waiting.length > 0 && waiting[0].at <= drawn) lead = { name: waiting.shift()!.name, tries: 0 };
      const leading: Lead | null = lead ? LEADS[lead.name] : null;
      let w: Weights = leading ? leadWeights(weights, leading.weights(model)) : weights;
      let list = candidates(model, rng, w);
      if (list.length === 0) list = candidates(model, rng, (w = weights));
      const total = list.reduce((sum, [weight]) => sum + weight, 0);
      let at = rng.next() * total;
      let chosen = list[list.length - 1][1];
      for (const [weight, make] of list) {
        at -= weight;
        if (at < 0) {
          chosen = make;
          break;
        }
      }
      step = chosen();
      drawn += 1;
      queued.push(...story(model, step, rng, w, weights));
      if (lead && leading) {
        lead.tries += 1;
        if (leading.starts(step) || lead.tries >= LEAD_TRIES) lead = null;
      }
    }
    decorate(step, extra, weights);
    queued.unshift(...otherStory(step, extra, weights));
    steps.push(step);
    apply(model, step);
    queued.push(...otherEvent(model, extra, weights));
  }
  return steps;
}
