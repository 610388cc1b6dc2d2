// Builders and fakes for the unit tests of the outside-order screens.
import { vi } from 'vitest';
import type { OnlineOrder } from '../src/api/contract/onlineOrders';
import type { TableQrOrder } from '../src/api/contract/qr';
import type { ShopOrder, ShopRefund } from '../src/api/contract/shop';

/** Counts the chimes played: each chime makes one audio context. */
export function fakeAudio() {
  const made: { tones: number[]; closed: boolean }[] = [];
  class FakeContext {
    currentTime = 0;
    destination = {};
    private record = { tones: [] as number[], closed: false };
    constructor() {
      made.push(this.record);
    }
    createOscillator() {
      const record = this.record;
      return { frequency: { set value(v: number) { record.tones.push(v); } }, connect() {}, start() {}, stop() {} };
    }
    createGain() {
      return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} };
    }
    close() {
      this.record.closed = true;
      return Promise.resolve();
    }
  }
  vi.stubGlobal('AudioContext', FakeContext);
  return { chimes: () => made.length, made };
}

export function shopOrder(fields: Partial<ShopOrder> = {}): ShopOrder {
  return {
    id: 'app-1',
    number: 501,
    status: 'received',
    statusLabel: 'Waiting for you',
    channel: 'app',
    orderType: 'delivery',
    createdAt: '2026-12-14T12:50:00Z',
    customerName: 'Asha',
    customerPhone: '98450 33333',
    address: '14, 2nd Main, HSR Layout',
    delivery: null,
    items: [{ itemId: 'it-idli', quantity: 2, name: 'Idli', variantName: null, options: [], notes: null, amountMinor: 12000 }],
    notes: '',
    subtotalMinor: 12000,
    taxMinor: 600,
    deliveryFeeMinor: 3000,
    totalMinor: 15600,
    advance: null,
    paymentStatus: 'unpaid',
    attention: '',
    rejectReason: '',
    orderId: null,
    ...fields,
  };
}

export function refund(fields: Partial<ShopRefund> = {}): ShopRefund {
  return { id: 'refund-1', number: 502, orderType: 'pickup', amountMinor: 15600, refundDueMinor: 15600, providerLabel: 'PhonePe', refundReason: 'The order was rejected.', ...fields };
}

export function tableQrOrder(fields: Partial<TableQrOrder> = {}): TableQrOrder {
  return {
    id: 'qr-1',
    number: 601,
    status: 'received',
    statusLabel: 'Waiting for you',
    createdAt: '2026-12-14T12:55:00Z',
    tableName: 'T4',
    roomService: false,
    floor: 'Main Hall',
    priceTypeName: null,
    customerName: '',
    customerPhone: '',
    items: [{ itemId: 'it-idli', quantity: 2, name: 'Idli', variantName: null, options: [], notes: null, amountMinor: 12000 }],
    notes: '',
    subtotalMinor: 12000,
    taxMinor: 600,
    totalMinor: 12600,
    paymentStatus: 'unpaid',
    payment: null,
    bill: { state: 'none', dueMinor: 0, note: null },
    rejectReason: '',
    attention: '',
    orderId: null,
    canDecide: true,
    ...fields,
  };
}

export function onlineOrder(fields: Partial<OnlineOrder> = {}): OnlineOrder {
  return {
    id: 'onl-1',
    platform: 'swiggy',
    status: 'new',
    displayNo: '101',
    platformOrderId: 'SW-48210101',
    isTest: false,
    placedAt: '2026-12-14T13:00:00Z',
    acceptBy: '2026-12-14T13:03:00Z',
    orderId: null,
    orderNumber: null,
    lines: [{ platformItemId: 'sw-1', quantity: 2, name: 'Masala Dosa', variantName: null, addons: [], notes: null, unitPriceMinor: 14500 }],
    instructions: '',
    customerName: 'Asha',
    deliveryAddress: '4th Cross',
    riderName: '',
    charges: { subtotalMinor: 29000, taxMinor: 1450, discountMinor: 0, packagingMinor: 0, deliveryFeeMinor: 0, totalMinor: 30450, paymentMode: 'cod', commissionMinor: null, chargesMinor: null, netPayoutMinor: null },
    settlementRef: '',
    rejectReason: '',
    cancelledBy: '',
    cancelReason: '',
    unmapped: [],
    sync: [],
    actions: ['accept', 'reject'],
    ...fields,
  };
}
