import type { OnlineOrder, OnlineOrderSync, PlatformConnection } from '../api/contract/onlineOrders';

const PLATFORMS: Record<string, { label: string; colour: string }> = {
  swiggy: { label: 'Swiggy', colour: '#ea580c' },
  zomato: { label: 'Zomato', colour: '#dc2626' },
};

export const platformLabel = (platform: string) => (Object.hasOwn(PLATFORMS, platform) ? PLATFORMS[platform].label : platform);
export const platformColour = (platform: string) => (Object.hasOwn(PLATFORMS, platform) ? PLATFORMS[platform].colour : '#94a3b8');

const STATUS_LABELS: Record<string, string> = {
  new: 'New',
  accepted: 'Accepted',
  preparing: 'Preparing',
  ready: 'Ready',
  picked_up: 'Picked up',
  delivered: 'Delivered',
  rejected: 'Rejected',
  cancelled: 'Cancelled',
  expired: 'Expired',
};

export const statusLabel = (status: string) => (Object.hasOwn(STATUS_LABELS, status) ? STATUS_LABELS[status] : status);

/** The pill's colour family: new, going on, or ended. */
export function statusTone(status: string): 'new' | 'on' | 'ended' {
  if (status === 'new') return 'new';
  return status === 'rejected' || status === 'cancelled' || status === 'expired' ? 'ended' : 'on';
}

export const isEnded = (status: string) => statusTone(status) === 'ended';

/**
 * Minutes left to accept, rounded to the nearest whole minute from `now`;
 * null when there is no readable deadline or the order is not new.
 */
export function countdown(order: Pick<OnlineOrder, 'status' | 'acceptBy'>, now: Date): string | null {
  if (order.status !== 'new' || !order.acceptBy) return null;
  const by = Date.parse(order.acceptBy);
  if (Number.isNaN(by)) return null;
  const minutes = Math.round((by - now.getTime()) / 60_000);
  return minutes <= 0 ? 'time is up' : `${minutes} min left to accept`;
}

/** The connection chip's words and colour family. */
export function connectionText(c: PlatformConnection): { text: string; tone: 'ok' | 'wait' | 'bad' | 'off' } {
  const head = `${platformLabel(c.platform)}: ${c.mode === 'sandbox' ? 'sandbox · ' : ''}`;
  const waiting = c.pendingActions > 0 ? ` · ${c.pendingActions} waiting to send` : '';
  let state: string;
  let tone: 'ok' | 'wait' | 'bad' | 'off';
  switch (c.status) {
    case 'connected':
      [state, tone] = ['connected', 'ok'];
      break;
    case 'awaiting_approval':
      [state, tone] = ['awaiting partner approval', 'wait'];
      break;
    case 'disconnected':
      [state, tone] = [c.pendingActions > 0 || c.lastError ? 'connection lost (will resend)' : 'switched on, not connected yet', 'wait'];
      break;
    case 'error':
      [state, tone] = ['error', 'bad'];
      break;
    default:
      [state, tone] = ['not set up', 'off'];
  }
  return { text: head + state + waiting, tone };
}

/** What the platform still has to hear: an error line when something was refused or is stuck. */
export function syncLine(platform: string, sync: readonly OnlineOrderSync[]): { text: string; alarm: boolean; refused: boolean } | null {
  if (sync.length === 0) return null;
  const label = platformLabel(platform);
  const stuck = sync.filter((s) => s.status === 'blocked' || s.status === 'failed');
  const alarm = sync.some((s) => s.lastError || s.status === 'blocked');
  if (stuck.length > 0) {
    const list = stuck.map((s) => `${s.kind} (${s.lastError || 'refused'})`).join(', ');
    return { text: `${label} did not take: ${list}. `, alarm, refused: true };
  }
  const first = sync[0].lastError ? ` (${sync[0].lastError})` : '';
  return { text: `Waiting to tell ${label}: ${sync.map((s) => s.kind).join(', ')}${first}. It is sent automatically. `, alarm, refused: false };
}

export const totalLabel = (paymentMode: string) => (paymentMode === 'cod' ? 'Total (cash on delivery)' : `Total (${paymentMode})`);

/** Why the order ended, or null while it goes on. */
export function endingText(o: Pick<OnlineOrder, 'status' | 'rejectReason' | 'cancelledBy' | 'cancelReason'>): string | null {
  if (o.status === 'rejected') return o.rejectReason ? `Rejected: ${o.rejectReason}` : null;
  if (o.status === 'cancelled') return `Cancelled by ${o.cancelledBy || 'someone'}${o.cancelReason ? `: ${o.cancelReason}` : ''}`;
  if (o.status === 'expired') return 'Not accepted in time; the platform has given up on it.';
  return null;
}

export const PREP_MINUTES = [10, 15, 20, 30, 45, 60] as const;

export const STEPS = [
  ['preparing', 'Preparing'],
  ['ready', 'Ready'],
  ['picked_up', 'Handed to rider'],
] as const;
