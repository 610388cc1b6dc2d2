import type { DeliveryPlatform, Menu, PriceType, ShopFlags, ShopOrderKind } from '../../../../web/src/api/contract/index.ts';
import { defaultBilling, type BillingSettings, type BillRecord } from './bills.ts';
import type { BookingRecord } from './bookings.ts';
import { Clock } from './clock.ts';
import type { CustomerRecord, DeliveryPersonRecord } from './customers.ts';
import { defaultHandSetRules, type HandSetRulesRecord } from './deliveryCharge.ts';
import type { DeliveryFeeRecord } from './deliveryFees.ts';
import type { TicketRecord } from './kitchen.ts';
import type { BillRequestRecord, MergeGroupRecord, OrderRecord } from './orders.ts';
import type { Permission, Role } from './permissions.ts';
import { emptyPrinterSetup, type BillPrinterSetup, type PrintJobRecord } from './printing.ts';
import type { ShiftRecord } from './shifts.ts';
import type { FloorRecord, TableRecord } from './tables.ts';
import { defaultUpiSettings, type GatewayPaymentRecord, type GatewaySetup, type UpiRequestRecord, type UpiSettingsRecord } from './upi.ts';
import type { OnlineOrderRecord, PlatformLinkRecord } from './onlineOrders.ts';
import type { QrOrderRecord } from './qrOrders.ts';
import type { ShopOrderRecord, ShopRefundRecord } from './shopOrders.ts';
import type { WaitingRecord } from './waiting.ts';
import type { FeedbackRecord, WhatsAppRecord } from './whatsapp.ts';

export interface StaffRecord {
  id: string;
  username: string;
  fullName: string;
  roleName: string;
  role: Role;
  permissions: Permission[];
  pin: string;
  password: string;
  isOwner: boolean;
  isAdmin: boolean;
  /** Off-duty staff cannot sign in and are not listed. */
  active: boolean;
}

export interface RestaurantProfile {
  name: string;
  address: string;
  phone: string;
  gstin: string;
  receiptFooter: string;
  logoUpdatedAt: string | null;
}

export interface Approval {
  permission: string;
  approverId: string;
  requestedById: string;
  expiresAt: number;
  used: boolean;
}

export interface StoredAnswer {
  status: number;
  body: unknown;
}

export interface ModelEvent {
  seq: number;
  at: string;
  kind: string;
  id?: string;
}

export interface ShopRecord {
  enabled: boolean;
  /** The order types of the app's profile: "delivery", "pickup". */
  orderTypes: ShopOrderKind[];
  offers: ShopFlags;
  availability: ShopFlags;
  autoSchedule: Partial<Record<ShopOrderKind, { enabled: boolean }>>;
}

/** The menu as the model keeps it: every member present. */
export type MenuRecord = Menu & { priceTypes: PriceType[]; hideUnpriced: boolean };

export const APPROVAL_LIFETIME_MS = 5 * 60 * 1000;

/**
 * One restaurant: everything a seed fills and the routes read and change.
 * Each server instance holds one, and /dev/reset replaces it whole, so
 * nothing leaks from one test into the next.
 *
 * Areas add their collections here (a Map or a list per record kind) and
 * fill them in the seeds.
 */
export class Restaurant {
  readonly clock = new Clock();
  private readonly counters = new Map<string, number>();

  profile: RestaurantProfile = {
    name: 'Saffron Table',
    address: '',
    phone: '',
    gstin: '',
    receiptFooter: 'Thank you! Visit again.',
    logoUpdatedAt: null,
  };
  staff: StaffRecord[] = [];
  menu: MenuRecord = { categories: [], items: [], priceTypes: [], hideUnpriced: false, modifierGroups: [], customizations: [], sections: [] };
  /** Dine-in floors and the takeaway and delivery sections whose tables are boxes. */
  floors: FloorRecord[] = [];
  /** Delivery platforms whose orders the cashier types in. */
  platforms: DeliveryPlatform[] = [];
  tables: TableRecord[] = [];
  /** Tables booked for later, in the order they were taken. */
  readonly bookings: BookingRecord[] = [];
  /** The customer book. */
  readonly customers: CustomerRecord[] = [];
  readonly deliveryPersons: DeliveryPersonRecord[] = [];
  readonly orders = new Map<string, OrderRecord>();
  /** Kitchen order tickets, oldest first. */
  readonly tickets: TicketRecord[] = [];
  readonly bills = new Map<string, BillRecord>();
  /** Tables merged to be billed together: their orders, the table billed first first. */
  readonly mergeGroups: MergeGroupRecord[] = [];
  /** Waiters' requests for an order's bill, oldest first. */
  readonly billRequests: BillRequestRecord[] = [];
  /** Guests waiting for a table, oldest first. */
  readonly waiting: WaitingRecord[] = [];
  /** Swiggy and Zomato: the links with the platforms and the orders they sent, oldest first. */
  platformLinks: PlatformLinkRecord[] = [];
  readonly onlineOrders: OnlineOrderRecord[] = [];
  /** Orders guests placed from the QR on their table, oldest first. */
  readonly qrOrders: QrOrderRecord[] = [];
  qr = { sound: true };
  /** Orders of the Food Delivery App and the QR web page, and the refunds owed for them. */
  readonly shopOrders: ShopOrderRecord[] = [];
  readonly shopRefunds: ShopRefundRecord[] = [];
  billing: BillingSettings = defaultBilling();
  /** The restaurant's own Food Delivery App: whether it runs, what it offers and what is open now. */
  shop: ShopRecord = { enabled: false, orderTypes: [], offers: { delivery: false, pickup: false }, availability: { delivery: false, pickup: false }, autoSchedule: {} };
  /** While on, veg dishes sent to the kitchen go to the veg kitchen's section. */
  vegMode: { on: boolean; sectionId: string | null } = { on: false, sectionId: null };
  /** Cashiers' drawer sessions, oldest first; at most one open per user. */
  readonly shifts: ShiftRecord[] = [];
  /** The restaurant's own UPI QR. */
  upi: UpiSettingsRecord = defaultUpiSettings();
  /** QR requests of the own UPI account, oldest first. */
  readonly upiRequests: UpiRequestRecord[] = [];
  /** Payment gateways the main PC is set up with. */
  gateways: GatewaySetup[] = [];
  readonly gatewayPayments: GatewayPaymentRecord[] = [];
  /** Whether bills can go out on WhatsApp, and the messages sent. */
  whatsapp = { canSendReceipts: false };
  readonly whatsappMessages: WhatsAppRecord[] = [];
  readonly feedback: FeedbackRecord[] = [];
  /** Delivery charges of delivery orders, by order id. */
  readonly deliveryFees = new Map<string, DeliveryFeeRecord>();
  /** How a delivery charge is set at the counter. */
  deliveryCharge: HandSetRulesRecord = defaultHandSetRules();
  /** Every print of a bill or kitchen ticket, oldest first. */
  readonly printJobs: PrintJobRecord[] = [];
  /** Printers the owner chose for single PCs and cash counters. */
  printerSetup: BillPrinterSetup = emptyPrinterSetup();

  /** Manager approvals by token; each serves one write. */
  readonly approvals = new Map<string, Approval>();
  /** Answers of once-only writes by "METHOD path requestId". */
  readonly answers = new Map<string, StoredAnswer>();
  /** Every change notice sent, for tests. */
  readonly events: ModelEvent[] = [];
  /** Remember-me tokens of the sign-in. */
  readonly rememberTokens = new Map<string, { staffId: string; expiresAt: number }>();

  constructor(readonly seedName: string) {}

  /** Deterministic ids: "ord-1", "ord-2", … per prefix. */
  nextId(prefix: string): string {
    return `${prefix}-${this.next(prefix)}`;
  }

  /** A running number per series (order numbers, invoice numbers). */
  next(series: string, start = 1): number {
    const value = this.counters.get(series) ?? start - 1;
    this.counters.set(series, value + 1);
    return value + 1;
  }

  staffById(id: string): StaffRecord | undefined {
    return this.staff.find((s) => s.id === id && s.active);
  }

  staffByName(username: string): StaffRecord | undefined {
    return this.staff.find((s) => s.username === username && s.active);
  }
}
