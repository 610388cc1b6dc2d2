/**
 * Shapes shared by every area of the main PC's /api/v1 interface. Types only:
 * web/src and the development main PC (tests/main-pc) both import them, so
 * the two sides cannot drift apart.
 */

/** Whole minor units (paise). */
export type Minor = number;
/** A rate in basis points: 500 is 5 %. */
export type Bp = number;
/** A date and time that the platform's date parser reads. */
export type IsoDateTime = string;

export interface ErrorBody {
  code: string;
  message: string;
  fields?: Record<string, string>;
}

/** Every failing answer of the main PC. */
export interface ErrorEnvelope {
  error: ErrorBody;
}

/** Codes that mean the order or its kitchen state moved on since the screen read it. */
export type OrderChangeCode = 'ORDER_CHANGED' | 'NOT_WAITING' | 'ALREADY_HELD' | 'KITCHEN_CHANGED' | 'CHANGE_DECIDED' | 'ALREADY_STARTED';

/** Members a guarded, versioned or once-only write may carry. */
export interface WriteMeta {
  /** A UUID made when the user started the action, sent again unchanged on a retry. */
  requestId?: string;
  /** The `version` of the record as last read. */
  expectedVersion?: number;
  /** From POST /api/v1/auth/approvals, for an action above the user's permissions. */
  approvalToken?: string;
}

export type ServerEventKind =
  | 'order.changed'
  | 'menu.changed'
  | 'tables.changed'
  | 'bill_requests.changed'
  | 'online_orders.changed'
  | 'qr_orders.changed'
  | 'shop.changed';

/** Messages of the event socket /api/v1/events, after {"type":"auth","token"} from the client. */
export type EventSocketMessage =
  | { type: 'ready' }
  | { type: 'resync' }
  | { type: 'event'; kind: ServerEventKind; id?: string };

/** GET /health */
export interface HealthAnswer {
  status: 'ok';
  service: 'ovo-server';
  version: string;
}
