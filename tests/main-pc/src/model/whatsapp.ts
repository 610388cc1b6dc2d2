import type { WhatsAppMessage, WhatsAppStatusWord } from '../../../../web/src/api/contract/index.ts';
import { notFound } from '../errors.ts';
import type { Restaurant } from './restaurant.ts';

export interface WhatsAppRecord {
  id: string;
  billId: string;
  phone: string;
  status: WhatsAppStatusWord;
  errorCode: string | null;
  errorText: string | null;
  /** When the current attempt was queued; the message moves on with the clock. */
  queuedAt: number;
  /** A test set the status by hand: it stays. */
  pinned: boolean;
}

export interface FeedbackRecord {
  id: string;
  billId: string;
  rating: number;
  comment: string;
  byId: string;
  at: number;
}

const TEXT: Record<WhatsAppStatusWord, string> = {
  queued: 'Waiting to be sent.',
  sending: 'Sending to WhatsApp…',
  accepted: 'WhatsApp accepted the message.',
  sent: 'Sent to the customer’s phone.',
  delivered: 'Delivered to the customer’s phone.',
  read: 'The customer read it.',
  failed: 'WhatsApp could not deliver it.',
  blocked: 'The customer blocked messages from the restaurant.',
  cancelled: 'Cancelled.',
};

/** Indian mobile numbers: ten digits starting 6 to 9, with or without +91 / 0. */
export function mobileDigits(phone: string): string | null {
  const digits = phone.replace(/\D/gu, '').replace(/^(?:91|0)(?=\d{10}$)/u, '');
  return /^[6-9]\d{9}$/u.test(digits) ? digits : null;
}

/**
 * The messenger's side, played by the clock: queued, then sent after a
 * second, delivered after three. A number that is not a mobile number fails.
 */
export function advance(r: Restaurant, m: WhatsAppRecord): void {
  if (m.pinned || m.status === 'failed' || m.status === 'blocked' || m.status === 'cancelled' || m.status === 'read') return;
  if (!mobileDigits(m.phone)) {
    m.status = 'failed';
    m.errorCode = '131026';
    m.errorText = 'This number is not on WhatsApp.';
    return;
  }
  const age = r.clock.now() - m.queuedAt;
  m.status = age >= 3000 ? 'delivered' : age >= 1000 ? 'sent' : 'queued';
}

export function whatsappView(m: WhatsAppRecord): WhatsAppMessage {
  return { id: m.id, phone: m.phone, status: m.status, statusText: m.errorText ?? TEXT[m.status], errorCode: m.errorCode };
}

export function findMessage(r: Restaurant, id: string): WhatsAppRecord {
  return r.whatsappMessages.find((m) => m.id === id) ?? notFound('This message does not exist.');
}
