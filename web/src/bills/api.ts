/** The bills family of the main PC's interface, as the checkout, the bill view and the dialogs on a bill call it. */
import { ApiError, apiList, apiObject, apiRequest, BAD_ANSWER_MESSAGE, pathPart } from '../api/client';
import type {
  AdjustBillRequest,
  Bill,
  BillingConfig,
  BillSummary,
  MakeBillRequest,
  PaymentLine,
  PaymentsRequest,
  RefundRequest,
  TipRequest,
  VoidBillRequest,
} from '../api/contract/bills';
import type { Order } from '../api/contract/orders';
import type { FeedbackBody, SendWhatsAppBody, WhatsAppMessage, WhatsAppStatus } from '../api/contract/whatsapp';
import { writeOrTell } from '../api/lostAnswer';
import { billsQuery } from './billRules';

const billPath = (id: string) => `/api/v1/bills/${pathPart(id)}`;

const bad = () => new ApiError(200, 'BAD_ANSWER', BAD_ANSWER_MESSAGE);

/** A bill answer the screens can draw; anything else is an unreadable answer, not a crash. */
async function billAnswer(answer: Promise<Bill>): Promise<Bill> {
  const bill = await answer;
  if (typeof bill.id !== 'string' || typeof bill.status !== 'string' || typeof bill.dueMinor !== 'number' || !Array.isArray(bill.payments) || !Array.isArray(bill.lines)) {
    throw bad();
  }
  return bill;
}

export async function loadBilling(): Promise<BillingConfig> {
  const config = await apiObject<BillingConfig>('GET', '/api/v1/billing');
  if (!Array.isArray(config.paymentMethods) || typeof config.settings !== 'object' || config.settings === null) throw bad();
  return config;
}

export const loadBill = (id: string) => billAnswer(apiObject<Bill>('GET', billPath(id)));

/** The bills of a day, or of every day matching a search. */
export const loadBills = (date: string, search: string) => apiList<BillSummary>(`/api/v1/bills${billsQuery(date, search)}`);

/** A reprint the page prints itself: the main PC counts it and answers the bill. */
export const countReprint = (billId: string) =>
  writeOrTell(() => billAnswer(apiObject<Bill>('POST', `${billPath(billId)}/reprint`, {})), {
    maybe: 'the reprint may have been counted at the main PC, and nothing was printed here',
    check: 'Reprint again counts it once more.',
  });

export const makeBill = (order: Pick<Order, 'id' | 'version'>, requestId: string) =>
  billAnswer(
    apiObject<Bill>('POST', `/api/v1/orders/${pathPart(order.id)}/bill`, {
      requestId,
      expectedVersion: order.version,
      serviceCharge: false,
    } satisfies MakeBillRequest),
  );

export const adjustBill = (billId: string, body: AdjustBillRequest) => billAnswer(apiObject<Bill>('POST', `${billPath(billId)}/adjust`, body));

export const payBill = (billId: string, requestId: string, payments: PaymentLine[]) =>
  billAnswer(apiObject<Bill>('POST', `${billPath(billId)}/payments`, { requestId, payments } satisfies PaymentsRequest));

export const reopenForItems = (billId: string) => apiRequest('POST', `${billPath(billId)}/add-items`, {});

export function voidBill(billId: string, reason: string, approvalToken?: string) {
  const body: VoidBillRequest = { reason };
  if (approvalToken) body.approvalToken = approvalToken;
  return apiRequest('POST', `${billPath(billId)}/void`, body);
}

export function refundBill(billId: string, body: RefundRequest) {
  return billAnswer(apiObject<Bill>('POST', `${billPath(billId)}/refund`, body));
}

export const saveTip = (billId: string, amountMinor: number, methodId: string) =>
  apiRequest('POST', `${billPath(billId)}/tips`, { amountMinor, methodId } satisfies TipRequest);

export const saveFeedback = (body: FeedbackBody) =>
  writeOrTell(() => apiRequest('POST', '/api/v1/feedback', body), { maybe: 'the feedback may have been saved', check: 'Saving it again may keep it twice.' });

export const whatsappStatus = () => apiObject<WhatsAppStatus>('GET', '/api/v1/whatsapp/status');

export const whatsappMessages = (billId: string) => apiList<WhatsAppMessage>(`${billPath(billId)}/whatsapp`);

export const sendWhatsApp = (billId: string, phone: string, resend: boolean) =>
  apiRequest('POST', `${billPath(billId)}/whatsapp`, { phone, resend } satisfies SendWhatsAppBody);

export const retryWhatsApp = (messageId: string) => apiRequest('POST', `/api/v1/whatsapp/messages/${pathPart(messageId)}/retry`, {});

/** A 404 answer means "none yet" for the loads that may find nothing. */
export async function orNone<T>(load: Promise<T>): Promise<T | null> {
  try {
    return await load;
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return null;
    throw error;
  }
}
