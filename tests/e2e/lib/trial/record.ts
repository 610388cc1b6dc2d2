// What a trial records of one history: the presses, what each screen said
// after each step, what the main PC and each station's record held, who was
// signed in when, and the faults and their times. The rules read only this.

import type { Decision, FaultKind, RecordState, Route, Who, WriteKind } from './steps.ts';

export type StationName = 'here' | 'there';

/** ₹2,258.00, as the screens write money. */
export const money = (minor: number) => `₹${(minor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

/** A press of Pay or Save credit. */
export interface Press {
  id: number;
  step: number;
  station: StationName;
  /** Signed in at the press. */
  by: Who;
  billId: string;
  invoiceNumber: string;
  /** The main PC's name of the method. */
  method: string;
  amountMinor: number;
  /** "₹1,000.00 Cash", as the station says it. */
  text: string;
  at: number;
  /** The requestIds the page sent for it (one; none when nothing was sent). */
  requestIds: string[];
  /** The words of the button pressed ("Pay ₹1,000.00", "Save credit"). */
  label?: string;
}

/** What a screen showed at a moment. */
export interface Sight {
  at: number;
  step: number;
  station: StationName;
  /** Who the trial knows to be signed in there (null on the sign-in page). */
  who: Who | null;
  view: 'signin' | 'cashier' | 'kitchen' | 'unreachable' | 'other';
  checkout: CheckoutSight | null;
  /** Notices outside the checkout: the Money to check dock, the sign-in page's notices and lists, alerts of other screens. */
  notices: string[];
}

export interface CheckoutSight {
  title: string;
  /** The bill it shows, by its invoice number (none before the bill is made). */
  invoiceNumber: string | null;
  /** Its error lines. */
  errors: string[];
  /** Everything else it says: notes, held lines, kept payments, the settled side. */
  texts: string[];
  /** A control that takes money is offered (Pay, Save credit, Show UPI QR, New QR, Verify, a gateway's QR). */
  takesMoney: boolean;
}

export interface DevPayment {
  id: string;
  kind: 'payment' | 'refund' | 'tip';
  methodName: string;
  amountMinor: number;
  tenderedMinor: number | null;
  reference: string | null;
  byId: string;
  shiftId: string | null;
  requestId: string | null;
  at: string;
}
export interface DevBill {
  id: string;
  orderId: string;
  orderIds: string[];
  invoiceNumber: string;
  status: string;
  totalMinor: number;
  paidMinor: number;
  /** Optional: the test-only fixtures leave it out. */
  discountMinor?: number;
  dueMinor: number;
  createdAt: string;
  lines: { orderId: string; lineId: string | null; itemName: string; quantity: number }[];
  payments: DevPayment[];
}
export interface DevOrder {
  id: string;
  orderNumber: number;
  orderType: string;
  status: string;
  tableName: string | null;
  customerName: string | null;
  customerPhone: string | null;
  billId: string | null;
  lines: { id: string; itemName: string; quantity: number; status: string; held: boolean }[];
  /** The kitchen's cancel requests (left out by small fixtures). */
  changes?: { id: string; lineId: string; quantity: number; status: string; requestedById: string }[];
}
export interface DevGroup {
  id: string;
  orderIds: string[];
  billId: string | null;
}
export interface DevShift {
  id: string;
  staffId: string;
  openedAt: string;
  openingCashMinor?: number;
  closedAt: string | null;
  countedCashMinor?: number | null;
  cashMoves?: { kind: 'in' | 'out'; amountMinor: number; reason: string; at: string }[];
  payments?: { billId: string; kind: string; methodName: string; amountMinor: number }[];
}
/** A ticket the main PC printed or counted. */
export interface DevPrintJob {
  at: string;
  billId: string;
  kind: 'bill' | 'kot';
  byId: string;
  deviceId: string | null;
}
export interface DevQr {
  id: string;
  billId: string;
  invoiceNumber: string;
  status: string;
  amountMinor: number;
  provider: string;
  reference: string;
  utr: string | null;
  createdAt: string;
  closeReason: string | null;
}

/** A station's owed.json as read from its disk. */
export interface OwedFile {
  readable: boolean;
  entries: Record<string, any>[];
}

/** What the main PC and both stations' records held at a moment. */
export interface Snapshot {
  at: number;
  step: number;
  bills: DevBill[];
  orders: DevOrder[];
  groups: DevGroup[];
  shifts: DevShift[];
  qrs: DevQr[];
  owed: Record<StationName, OwedFile>;
  /** D1's delivery charge. */
  chargeMinor: number | null;
  /** Optional: the test-only fixtures leave it out. */
  printJobs?: DevPrintJob[];
}

/** Someone signed in at a station from `from` until `to` (null: still). */
export interface Session {
  station: StationName;
  who: Who;
  from: number;
  to: number | null;
}

/** A station's record that could not be read or written (or had room for one more entry only), from `from` until mended. */
export interface RecordFault {
  station: StationName;
  state: RecordState;
  from: number;
  to: number | null;
}

/** A fault of the main PC armed at `from` and gone (used or taken away) by `to`. */
export interface FaultWindow {
  route: Route;
  kind: FaultKind;
  from: number;
  to: number | null;
  /** The main PC used it on a request (known once it is gone). */
  applied: boolean;
  /** How many requests it hit (known once it is gone). */
  used?: number;
}

/** A new order the cashier meant to start once. */
/**
 * A "Received" for a delivery person's cash: what he held before the step,
 * the cash deliveries of his that came during it, what each till counted
 * (the amount confirmed and shown done, or told to count), and what he
 * held after it.
 */
export interface RiderPress {
  step: number;
  beforeMinor: number;
  deliveredMinor: number[];
  counted: { by: Who; amountMinor: number; how: string }[];
  afterMinor: number;
  text: string;
}

/**
 * "Accept and send to kitchen" for an app order, Ramesh chosen: what its
 * dialogs said (null: the session ended under it), what the order held
 * after it, and what the other till's accept ended as.
 */
export interface AppPress {
  step: number;
  number: number;
  text: string | null;
  status: string;
  personId: string | null;
  personName: string | null;
  other: string | null;
}

/**
 * A press at a kitchen screen: the step asked (preparing, ready) or the
 * decision (accepted, rejected), what its screen said after (null: the
 * session ended under it; '' nothing: done), what the main PC holds after
 * (the dish's step, the ticket's lowest, or the request's status), what
 * another kitchen screen did meanwhile, and for a decision the order's
 * subtotal before and after with the dish's amount and its units left.
 */
export interface KitchenPress {
  step: number;
  action: 'line' | 'ticket' | 'accept' | 'reject';
  asked: string;
  text: string | null;
  held: string;
  other: string | null;
  money?: { beforeMinor: number; dishMinor: number; afterMinor: number; dishLeft: number };
}

/**
 * "Open shift" pressed with an opening cash typed: what its dialog said
 * (null: the session ended under it; '' none, the dialog gone: opened), the
 * open shifts of the presser at the main PC after it (their opening cash),
 * and what her other screen's open ended as.
 */
export interface ShiftOpenPress {
  step: number;
  who: string;
  typedMinor: number;
  text: string | null;
  openMinor: number[];
  other: string | null;
}

/**
 * A new record pressed for at this till (a customer saved, a party added to
 * the waiting list): what each press's dialog said (null: the session ended
 * under it; '' none, the dialog gone: saved or added) and how many records
 * like the typed one the main PC held after it, the other till's left out
 * (`others` counts those).
 */
export interface NewRecordPress {
  step: number;
  what: 'customer' | 'waiting';
  /** How a record like the typed one is named on the screen: "Meera Iyer · 9876500011", "Rahul · 3 guests". */
  label: string;
  presses: { text: string | null; own: number }[];
  /** Records like the typed one the other till made meanwhile. */
  others: number;
  other: string | null;
}

/**
 * A booking seated by a new order: what the screen said after "Start order"
 * (null: the session ended under it; '' nothing: the order opened, the
 * booking said seated), the orders on the table made since the press (this
 * press's, the other till's kept apart), and what the booking holds after.
 */
export interface SeatPress {
  step: number;
  bookingId: string;
  table: string;
  text: string | null;
  /** Orders on the table opened since the press, the other till's left out. */
  orders: string[];
  status: string;
  seatedWith: string | null;
  /** The order the other till opened on the table, if it did. */
  otherOrder: string | null;
  other: string | null;
}

/**
 * "Send bill" on WhatsApp from a checkout, pressed once or (after a plain
 * failure) twice: for each press what its dialog said (null: the session
 * ended under it; '': nothing, sent) and the bill's messages to the number
 * at the main PC right before and after it; the messages the other till
 * sent to the same number meanwhile.
 */
export interface WhatsAppSend {
  step: number;
  invoiceNumber: string;
  phone: string;
  presses: { text: string | null; before: string[]; after: string[] }[];
  other: { ids: string[]; said: string } | null;
  /** "Try again" on its message that WhatsApp could not deliver: what the dialog said, the message's status after, the other till's same retry. */
  retry?: { id: string; text: string | null; status: string; other: string | null };
}

/**
 * "Share Table" pressed with a name typed: what the dialog said (null: the
 * session ended under it; '' nothing: the dialog closed, shared), the active
 * tables of that name at the main PC after it, and the one the other till
 * made meanwhile, if any.
 */
export interface SharePress {
  step: number;
  name: string;
  text: string | null;
  /** Tables of the name there at the press (none, or the step is not pressed). */
  before: string[];
  after: string[];
  otherTable: string | null;
  other: string | null;
}

export interface Intent {
  step: number;
  name: string;
  phone: string;
  /** The order was shown made (opened) before the step ended: the same customer typed later is another order. */
  opened?: boolean;
  /** Who pressed: an unanswered press is kept for its presser, so another person's press is an order of its own. */
  by?: Who;
  /** When it was typed. */
  at?: number;
}

/** A delivery charge typed; `done` when its dialog closed as done. */
export interface ChargeTyped {
  step: number;
  amountMinor: number;
  done: boolean;
  /** What the main PC held right after. */
  heldMinor: number | null;
}

/** What the screen said after one press of a write: closed as done, a failure, or that it may have been made. */
export type WriteShown = 'done' | 'failed' | 'mayHave' | 'none';

/** A write meant once at this station, with its presses (a press again after a failure is the same write). */
export interface WriteIntent {
  id: number;
  kind: WriteKind;
  by: Who;
  /** What it works on at the main PC: an order, a bill or a shift. */
  target: string;
  /** What was typed, as the main PC would hold it: a type, a table, an amount, a quantity, a reason. */
  typed: string | number;
  /** The snapshot before its first press. */
  from: number;
  presses: { step: number; at: number; shown: WriteShown; text: string }[];
}

/** The other till's write, and whether the main PC answered that it was made. */
export interface OtherWrite {
  kind: WriteKind;
  step: number;
  at: number;
  target: string;
  typed: string | number;
  by: Who;
  ok: boolean;
}

export interface TrialRecord {
  startedAt: number;
  presses: Press[];
  sights: Sight[];
  snapshots: Snapshot[];
  sessions: Session[];
  recordFaults: RecordFault[];
  faults: FaultWindow[];
  intents: Intent[];
  charges: ChargeTyped[];
  /** When a station's page was loaded (again: a reload, a restart, the other till opening its screen): it then read its record afresh. */
  pageLoads: { station: StationName; at: number }[];
  /** Each request for a new UPI QR a page sent, and when: the QRs the main PC made are told apart by it. */
  qrAsks: { station: StationName; at: number }[];
  writes: WriteIntent[];
  otherWrites: OtherWrite[];
  /** The main PC's answers to the payments the pages sent: a refusal's words are what its checkout then says. */
  payAnswers: { station: StationName; requestId: string; at: number; status: number; message: string }[];
  /** When a person pressed "Seen" or "OK" on what a station told them. */
  seens: { station: StationName; at: number }[];
  /** Payments a page sent that no press made (neither a press's request nor its own repeat). */
  strays: { station: StationName; requestId: string; at: number }[];
  /** What this station's checkout said when a QR it asked for did not show. */
  qrAsksSaid: { askedAt: number; at: number; invoiceNumber: string; text: string }[];
  /** A press's payment sent again by the page (its own repeat, a repeat pressed, a payment sent again at sign-in): not a press's first send. */
  resends: { station: StationName; requestId: string; at: number }[];
  /** What the presser of a payment stopped on its way said of it, by its requestId. */
  decisions: { station: StationName; requestId: string; at: number; by: Who; choice: Decision }[];
  riders?: RiderPress[];
  apps?: AppPress[];
  shiftOpens?: ShiftOpenPress[];
  newRecords?: NewRecordPress[];
  whatsApps?: WhatsAppSend[];
  seats?: SeatPress[];
  shares?: SharePress[];
  kitchens?: KitchenPress[];
  /** An owner or a manager looked for "End this hold" on a bill's view or checkout and found none. */
  holdsLeft: { step: number; at: number; invoiceNumber: string; by: Who }[];
}

export function emptyRecord(at: number): TrialRecord {
  return { startedAt: at, presses: [], sights: [], snapshots: [], sessions: [], recordFaults: [], faults: [], intents: [], charges: [], pageLoads: [], qrAsks: [], writes: [], otherWrites: [], payAnswers: [], seens: [], strays: [], qrAsksSaid: [], resends: [], decisions: [], holdsLeft: [] };
}
