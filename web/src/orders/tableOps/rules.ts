import type { HandSetRules } from '../../api/contract/deliveryFee';
import type { MergeGroup, Order } from '../../api/contract/orders';
import type { MergeCandidate, SwitchableType, SwitchTypeBody } from '../../api/contract/tableOperations';
import type { Floor, Table } from '../../api/contract/tables';
import { inputsKey } from '../../api/requestId';
import { formatMoney, parseMoney } from '../../ui/money';

type Can = (permission: string) => boolean;

export const canSwitchOrderType = (order: Order | null, can: Can) =>
  order !== null &&
  (can('orders.switch_type') || can('orders.create') || can('bills.settle')) &&
  (order.orderType === 'takeaway' || order.orderType === 'delivery') &&
  !order.platformId &&
  !order.mergeLabel &&
  order.status !== 'cancelled';

export const canShareTable = (order: Order | null, can: Can) =>
  order !== null && (can('orders.create') || can('tables.manage')) && order.orderType === 'dine_in' && Boolean(order.tableId) && order.status === 'open';

export const TYPE_NAMES: Record<SwitchableType, string> = { takeaway: 'Takeaway', delivery: 'Delivery' };

/** What the switch dialog works on. */
export interface SwitchTarget {
  orderId: string;
  orderNumber: number;
  orderType: SwitchableType;
  version: number;
  customerName: string | null;
  customerPhone: string | null;
  deliveryAddress: string | null;
  invoiceNumber: string | null;
  totalMinor: number;
  paidMinor: number;
  settled: boolean;
}

const SETTLED_BILLS = new Set(['paid', 'partially_refunded', 'refunded']);

export function switchTarget(order: Order): SwitchTarget {
  const bill = order.bill;
  return {
    orderId: order.id,
    orderNumber: order.orderNumber,
    orderType: order.orderType === 'delivery' ? 'delivery' : 'takeaway',
    version: order.version,
    customerName: order.customerName,
    customerPhone: order.customerPhone,
    deliveryAddress: order.deliveryAddress,
    invoiceNumber: bill?.invoiceNumber || null,
    totalMinor: bill ? bill.totalMinor : order.subtotalMinor,
    paidMinor: bill ? bill.paidMinor : 0,
    settled: order.status === 'completed' || (bill !== null && SETTLED_BILLS.has(bill.status)),
  };
}

export const otherType = (type: SwitchableType): SwitchableType => (type === 'takeaway' ? 'delivery' : 'takeaway');
export const switchPermission = (t: SwitchTarget) => (t.settled ? 'orders.switch_type_paid' : 'orders.switch_type');

/** "Payment": paid or not, the invoice, the total. */
export function paymentText(t: SwitchTarget): string {
  const state = t.settled ? 'Paid' : t.paidMinor > 0 ? 'Part paid' : 'Not paid';
  return [state, t.invoiceNumber, formatMoney(t.totalMinor)].filter(Boolean).join(' · ');
}

export const customerText = (t: SwitchTarget) => (t.customerName || '—') + (t.customerPhone ? ` · ${t.customerPhone}` : '');

/** The rules as the dialog holds them: still being asked, none (not asked or failed), or the answer. */
export type RulesState = 'asking' | null | HandSetRules;

export interface SwitchInputs {
  toType: SwitchableType;
  address: string;
  phone: string;
  name: string;
  charge: string;
  reason: string;
}

/** What the typed charge is, under a distance rule; null when no charge is typed here. */
export type ChargeState = null | { kind: 'not_allowed' } | { kind: 'unreadable' } | { kind: 'too_large' } | { kind: 'ok'; minor: number };

export const TOO_LARGE = 'That charge is too large.';

export function chargeState(inputs: SwitchInputs, rules: RulesState): ChargeState {
  if (inputs.toType !== 'delivery' || rules === null || rules === 'asking' || !rules.distanceRule) return null;
  if (!rules.allowed) return { kind: 'not_allowed' };
  const minor = parseMoney(inputs.charge);
  if (minor === null) return { kind: 'unreadable' };
  if (minor > rules.maxFeeMinor) return { kind: 'too_large' };
  return { kind: 'ok', minor };
}

/** The charge typed by hand needs a second approval. */
export const feeApprovalNeeded = (charge: ChargeState, rules: RulesState, can: Can): rules is HandSetRules =>
  charge?.kind === 'ok' && rules !== null && rules !== 'asking' && rules.needsApproval && !can(rules.approvalPermission);

/** What the switch asks of the order: the type and, to delivery, where to and the charge as read. */
function switchAsks(inputs: SwitchInputs, rules: RulesState): unknown[] {
  const charge = chargeState(inputs, rules);
  const delivery = inputs.toType === 'delivery';
  return [
    inputs.toType,
    delivery ? inputs.address.trim() : '',
    delivery ? inputs.phone.trim() : '',
    delivery ? inputs.name.trim() : '',
    charge === null ? null : charge.kind === 'ok' ? charge.minor : charge.kind,
  ];
}

/** The inputs a preview depends on, the order's version among them; a new key asks again. The reason is not among them. */
export const previewKey = (t: SwitchTarget, inputs: SwitchInputs, rules: RulesState): string =>
  inputsKey(t.orderId, t.version, rules === 'asking', ...switchAsks(inputs, rules));

/**
 * The inputs a switch's request id belongs to: other ones make a new id. The
 * order's version is there as it stood when they were typed (`typedAgainst`),
 * not as it stands now: a switch whose answer was lost moves it, and pressing
 * again must repeat that switch. The reason is not among them.
 */
export const switchRequestKey = (t: SwitchTarget, inputs: SwitchInputs, rules: RulesState, typedAgainst: number): string =>
  inputsKey(t.orderId, typedAgainst, ...switchAsks(inputs, rules));

/**
 * The version entries typed now are typed against: the order's, while it can
 * take the switch; while it already holds the type asked (a switch whose
 * answer was lost turned it over), what they were typed against before. So
 * entries typed again after a lost switch repeat it, and entries typed after
 * another till switched the order back are a switch of their own.
 */
export const typedAgainstNow = (t: Pick<SwitchTarget, 'orderType' | 'version'>, toType: SwitchableType, before: number) => (t.orderType === toType ? before : t.version);

/**
 * What the order holds now that the switch did not ask for, as said; null
 * when it holds the type asked (and, to delivery, the address, number and
 * charge typed). A repeated request is answered as its first send was,
 * whatever happened since, so only this says the switch stands.
 */
export function switchNotHeld(t: SwitchTarget, body: SwitchTypeBody, now: Pick<Order, 'orderType' | 'deliveryAddress' | 'customerPhone'>, feeMinor: number | null): string | null {
  const asked = TYPE_NAMES[body.toType];
  if (now.orderType !== body.toType) {
    const held = now.orderType === 'delivery' || now.orderType === 'takeaway' ? TYPE_NAMES[now.orderType] : 'Dine-in';
    return `Order #${t.orderNumber} is a ${held} at the main PC now, not the ${asked} this switch asked for: it was switched again at another till. Press Switch to ${asked} to switch it.`;
  }
  const typed = (a: string | null | undefined, b: string | null | undefined) => (a ?? '').trim() === (b ?? '').trim();
  if (body.toType !== 'delivery') return null;
  if (typed(now.deliveryAddress, body.deliveryAddress) && typed(now.customerPhone, body.customerPhone) && (body.deliveryFeeMinor === undefined || feeMinor === body.deliveryFeeMinor)) return null;
  return `Order #${t.orderNumber} is a Delivery at the main PC now, but not with the address, number or charge typed here: it was changed at another till. Check the order before you change it again.`;
}

/** Why no preview is asked now, as the muted line says it; null: ask. */
export function previewWait(inputs: SwitchInputs, rules: RulesState): string | null {
  const delivery = inputs.toType === 'delivery';
  if (delivery && (inputs.address.trim() === '' || inputs.phone.trim() === '')) return 'Enter the delivery address and the contact number to see the new total.';
  if (delivery && rules === 'asking') return 'Working out the new total…';
  const charge = chargeState(inputs, rules);
  if (charge?.kind === 'not_allowed') return '';
  if (charge?.kind === 'unreadable') return 'Enter the delivery charge to see the new total.';
  if (charge?.kind === 'too_large') return '';
  return null;
}

export function switchBody(t: SwitchTarget, inputs: SwitchInputs, rules: RulesState, requestId: string, reason: string): SwitchTypeBody {
  const body: SwitchTypeBody = { toType: inputs.toType, expectedVersion: t.version, requestId, reason };
  if (inputs.toType === 'delivery') {
    body.deliveryAddress = inputs.address.trim();
    body.customerPhone = inputs.phone.trim();
    body.customerName = inputs.name.trim();
  }
  const charge = chargeState(inputs, rules);
  if (charge?.kind === 'ok') body.deliveryFeeMinor = charge.minor;
  return body;
}

export const switchReason = (reason: string) => reason.trim() || 'Order type changed';

export const dishesText = (count: number, type: SwitchableType) => `${count} ${count === 1 ? 'dish' : 'dishes'} at the ${TYPE_NAMES[type]} rate`;

export const beforeAfter = (before: number, after: number) => (before === after ? formatMoney(after) : `${formatMoney(before)} → ${formatMoney(after)}`);

// Merging tables.

/** The text a merge search looks in. */
const candidateText = (c: MergeCandidate) => [c.tableName, c.floorName ?? '', `#${c.orderNumber}`, String(c.orderNumber), c.customerName ?? ''].join(' ').toLowerCase();

/** Every word of the search must occur somewhere in the candidate's text. */
export function mergeMatches(candidates: readonly MergeCandidate[], search: string): MergeCandidate[] {
  const words = search.toLowerCase().split(/\s+/u).filter(Boolean);
  return candidates.filter((c) => {
    const text = candidateText(c);
    return words.every((w) => text.includes(w));
  });
}

export type MergeEntry = Pick<MergeCandidate, 'orderId' | 'tableName' | 'itemCount' | 'subtotalMinor'>;

/** The opened order as a row: its candidate when the main PC listed it, else its own figures. */
export const openedEntry = (order: Order, candidates: readonly MergeCandidate[]): MergeCandidate =>
  candidates.find((c) => c.orderId === order.id) ?? {
    orderId: order.id,
    orderNumber: order.orderNumber,
    tableName: order.tableName ?? `#${order.orderNumber}`,
    floorName: null,
    customerName: order.customerName,
    itemCount: order.itemCount,
    subtotalMinor: order.subtotalMinor,
    priceTypeName: order.priceTypeName,
    billed: Boolean(order.bill),
  };

/**
 * The line under the list. The opened order counts as ticked, like for the
 * button: one other table ticked already makes two.
 */
export function mergeSumLine(ticked: readonly string[], opened: MergeEntry, candidates: readonly MergeCandidate[]): string {
  const entries = ticked
    .map((id) => (id === opened.orderId ? opened : candidates.find((c) => c.orderId === id)))
    .filter((e): e is MergeEntry => e !== undefined);
  if (entries.length < 2) return 'Tick two or more tables.';
  const items = entries.reduce((a, e) => a + e.itemCount, 0);
  const subtotal = entries.reduce((a, e) => a + e.subtotalMinor, 0);
  return `${entries.map((e) => e.tableName).join(' + ')} · ${items} items · ${formatMoney(subtotal)} before GST`;
}

export function candidateLine(c: MergeCandidate): string {
  return [`Order #${c.orderNumber} · ${c.itemCount} ${c.itemCount === 1 ? 'item' : 'items'}`, c.customerName, c.priceTypeName]
    .filter(Boolean)
    .join(' · ') + (c.billed ? ' · bill made' : '');
}

export const toggleTicked = (ticked: readonly string[], id: string) => (ticked.includes(id) ? ticked.filter((t) => t !== id) : [...ticked, id]);

export const MERGED_BILL_TIP = 'The merged tables have one bill. Take the bill back first (Add items in the payment window), then unmerge them.';
export const unmergeTip = (names: string, combined: boolean) => (combined ? MERGED_BILL_TIP : `Take ${names} apart again`);

// Sharing a table.

export const QUICK_NAMES = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'] as const;

const allTables = (floors: readonly Floor[]) => floors.flatMap((f) => f.tables);
const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export interface ShareBase {
  table: Table | null;
  name: string;
}

/** The table the shared one is named after: the order's, or its parent when the order's table is shared itself. */
export function shareBase(floors: readonly Floor[], tableId: string | null, tableName: string | null): ShareBase {
  const tables = allTables(floors);
  const own = tables.find((t) => t.id === tableId) ?? null;
  const table = own?.parentTableId ? (tables.find((t) => t.id === own.parentTableId) ?? own) : own;
  return { table, name: table?.name ?? tableName ?? '' };
}

export function suffixTaken(floors: readonly Floor[], base: ShareBase, suffix: string): boolean {
  if (!base.table) return false;
  const floorId = base.table.floorId;
  return allTables(floors).some((t) => t.isActive && t.floorId === floorId && same(t.name, `${base.name} ${suffix.trim()}`));
}

export const suggestedSuffix = (floors: readonly Floor[], base: ShareBase) => QUICK_NAMES.find((s) => !suffixTaken(floors, base, s)) ?? '';

export const sharedChildren = (floors: readonly Floor[], base: ShareBase) =>
  base.table ? allTables(floors).filter((t) => t.isActive && t.parentTableId === base.table!.id) : [];

/** The new table in the share answer: its name has each run of blanks in the suffix made one. */
export function findSharedTable(floors: readonly Floor[], baseName: string, suffix: string): Table | null {
  const name = `${baseName} ${suffix.trim().replace(/\s+/gu, ' ')}`;
  return allTables(floors).find((t) => t.isActive && t.parentTableId && same(t.name, name)) ?? null;
}

export const SHARE_BLANK = 'Enter A, B, C or any name for the shared table.';

// Guests.

export const GUEST_COUNTS = [...Array.from({ length: 20 }, (_, i) => i + 1), 25, 30, 40, 50];

/** The counts offered, with the current value added in order when it is valid and not among them. */
export function offeredGuests(value: string): number[] {
  const n = Number(value);
  if (/^\d+$/u.test(value) && n >= 1 && n <= 500 && !GUEST_COUNTS.includes(n)) return [...GUEST_COUNTS, n].sort((a, b) => a - b);
  return GUEST_COUNTS;
}

/** What a commit reports: the count as text when it is a whole number from 1 to 500 and new, else nothing. */
export function committedGuests(text: string, current: string): string | null {
  if (!/^\d{1,3}$/u.test(text)) return null;
  const n = Number(text);
  if (n < 1 || n > 500 || String(n) === current.trim()) return null;
  return String(n);
}

/**
 * Whether the merge groups read for each order sent stand for one group holding them all: every
 * order is in a group, and each group has the same tables (a table is in one group only).
 */
export function oneGroup(groups: readonly (MergeGroup | null)[], orders: number): boolean {
  if (groups.length === 0 || groups.some((g) => g === null)) return false;
  const key = (g: MergeGroup) => JSON.stringify(g.members.map((m) => m.tableName).sort());
  const first = key(groups[0]!);
  return groups[0]!.members.length >= orders && groups.every((g) => key(g!) === first);
}
