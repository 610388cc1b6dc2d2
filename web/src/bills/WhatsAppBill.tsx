import { MessageCircle, RefreshCw, Send } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import { answerMayBeLost, MayHaveRecorded, NotSent, OutcomeNotKnown, sinceText, writeOrRecheck } from '../api/lostAnswer';
import { MayHaveRecordedNote } from '../ui/MayHaveRecordedNote';
import type { Bill } from '../api/contract/bills';
import type { WhatsAppMessage, WhatsAppStatusWord } from '../api/contract/whatsapp';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { retryWhatsApp, sendWhatsApp, whatsappMessages, whatsappStatus } from './api';
import './bills.css';

export const WHATSAPP_POLL_MS = 5000;

const PILL: Record<WhatsAppStatusWord, 'blue' | 'amber' | 'green' | 'grey'> = {
  queued: 'blue',
  sending: 'blue',
  accepted: 'amber',
  sent: 'amber',
  delivered: 'green',
  read: 'green',
  failed: 'grey',
  blocked: 'grey',
  cancelled: 'grey',
};

const RESENDABLE: readonly string[] = ['accepted', 'sent', 'delivered', 'read'];

const lastDigits = (phone: string) => phone.replace(/\D/gu, '').slice(-10);

/**
 * Sends the bill to a number. The messages are read at the press: after a
 * lost answer a new one to that number since then is listed (it may be this
 * press's, or another station's that sent the bill to the same number), none
 * means not sent, and unread it may have been sent.
 */
async function sendOnce(billId: string, phone: string, resend: boolean): Promise<void> {
  // Unread at the press, a lost answer could not be told from another station's message: nothing is sent.
  const before = await whatsappMessages(billId).then(
    (list) => new Set(list.map((m) => m.id)),
    (failure: unknown) => {
      throw new NotSent(errorText(failure));
    },
  );
  try {
    await sendWhatsApp(billId, phone, resend);
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    const now = await whatsappMessages(billId).catch(() => null);
    if (!now) throw new OutcomeNotKnown(failure as ApiError, { maybe: 'the bill may have been sent on WhatsApp', check: 'Look at its messages before you send it again.' });
    const fresh = now.filter((m) => !before.has(m.id) && lastDigits(m.phone) === lastDigits(phone));
    if (fresh.length === 0) throw failure;
    throw new MayHaveRecorded(sinceText(`a message of this bill to ${fresh[0].phone} was queued`));
  }
}

/** Tries a failed message again; after a lost answer the message says whether it left the failed state. */
const retryOnce = (billId: string, messageId: string) =>
  writeOrRecheck<unknown>(
    () => retryWhatsApp(messageId),
    async () => ((await whatsappMessages(billId)).some((m) => m.id === messageId && m.status !== 'failed') ? true : null),
    { maybe: 'the message may have been sent again', check: 'Look at its messages before you retry it.' },
  );

/** "WhatsApp" when the main PC can send bills there; nothing otherwise. */
export function WhatsAppBillButton({ bill }: { bill: Pick<Bill, 'id' | 'invoiceNumber' | 'customerPhone'> }) {
  const [can, setCan] = useState(false);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    let live = true;
    whatsappStatus().then(
      (answer) => live && setCan(answer.canSendReceipts === true),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  if (!can) return null;
  return (
    <>
      <button type="button" className="secondary" onClick={() => setOpen(true)}>
        <MessageCircle size={16} aria-hidden="true" /> WhatsApp
      </button>
      {open && <WhatsAppBillDialog bill={bill} onClose={() => setOpen(false)} />}
    </>
  );
}

/** Sends the bill to the customer's WhatsApp through the main PC and follows each message. */
export function WhatsAppBillDialog({ bill, onClose }: { bill: Pick<Bill, 'id' | 'invoiceNumber' | 'customerPhone'>; onClose: () => void }) {
  const [phone, setPhone] = useState(bill.customerPhone ?? '');
  const [messages, setMessages] = useState<WhatsAppMessage[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const load = useCallback(
    () =>
      whatsappMessages(bill.id).then(
        (list) => alive.current && setMessages(list),
        (failure) => alive.current && setError(errorText(failure)),
      ),
    [bill.id],
  );
  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), WHATSAPP_POLL_MS);
    return () => clearInterval(timer);
  }, [load]);

  async function run(action: () => Promise<unknown>) {
    setBusy(true);
    setError(null);
    setUnsure(null);
    try {
      await action();
      await load();
    } catch (failure) {
      if (!alive.current) return;
      if (failure instanceof MayHaveRecorded) {
        setUnsure(failure);
        await load();
      } else setError(errorText(failure));
    } finally {
      if (alive.current) setBusy(false);
    }
  }

  const send = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (phone.trim() === '') {
      setError("Enter the customer's WhatsApp number.");
      return;
    }
    void run(() => sendOnce(bill.id, phone.trim(), false));
  };

  return (
    <Dialog title="Send the bill on WhatsApp" onClose={onClose}>
      <form onSubmit={send} noValidate>
        <p>
          Bill {bill.invoiceNumber}. The customer receives the restaurant's receipt message with this bill's details. Giving a number for a receipt does not
          sign anyone up for offers.
        </p>
        <Field id="wa-bill-phone" label="Customer's WhatsApp number">
          <input id="wa-bill-phone" type="tel" placeholder="e.g. 98765 43210" value={phone} onChange={(e) => setPhone(e.target.value)} />
        </Field>
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Send bill" />}
        {error && <p className="error-text">{error}</p>}
        <div className="dialog__actions">
          <button type="submit" disabled={busy}>
            <Send size={16} aria-hidden="true" /> Send bill
          </button>
        </div>
      </form>
      {messages.length > 0 && (
        <ul className="wa-list" aria-label="Messages for this bill">
          {messages.map((m) => (
            <li key={m.id} className="wa-list__item">
              <b>{m.phone}</b> <span className={`wa-pill wa-pill--${PILL[m.status] ?? 'grey'}`}>{m.status}</span> <span>{m.statusText}</span>
              {m.status === 'failed' && m.errorCode !== '131050' && (
                <button type="button" className="secondary" disabled={busy} onClick={() => void run(() => retryOnce(bill.id, m.id))}>
                  <RefreshCw size={14} aria-hidden="true" /> Try again
                </button>
              )}
              {RESENDABLE.includes(m.status) && (
                <button type="button" className="link-button" disabled={busy} onClick={() => void run(() => sendOnce(bill.id, phone.trim(), true))}>
                  Send again
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
