/** The bill on WhatsApp and the guest's feedback. Types only. */

export type WhatsAppStatusWord = 'queued' | 'sending' | 'accepted' | 'sent' | 'delivered' | 'read' | 'failed' | 'blocked' | 'cancelled';

/** An entry of GET /api/v1/bills/{id}/whatsapp */
export interface WhatsAppMessage {
  id: string;
  phone: string;
  status: WhatsAppStatusWord;
  /** The main PC's sentence on the state, shown as is. */
  statusText: string;
  errorCode: string | null;
}

/** GET /api/v1/whatsapp/status */
export interface WhatsAppStatus {
  canSendReceipts: boolean;
}

/** POST /api/v1/bills/{id}/whatsapp */
export interface SendWhatsAppBody {
  phone: string;
  resend: boolean;
}

/** POST /api/v1/feedback */
export interface FeedbackBody {
  billId: string;
  /** 1 to 5 stars. */
  rating: number;
  comment: string;
}
