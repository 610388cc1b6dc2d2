import { useEffect, useRef, useState, type FormEvent } from 'react';
import { ApiError, errorText, type FieldErrors } from '../api/client';
import type { CustomerAnswer, NewCustomerBody } from '../api/contract/customers';
import type { PriceType } from '../api/contract/menu';
import { useSession } from '../api/session';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { findCustomers, loadActiveRates, saveCustomer } from './api';
import { creditMembers, CREDIT_LIMIT_ERROR } from './customerText';
import './customers.css';
import { saveCustomerOnce, SavedSince, type SaveMemo } from './saveOnce';
import { MayHaveRecordedNote } from '../ui/MayHaveRecordedNote';

interface Form {
  name: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
  birthday: string;
  anniversary: string;
  priceTypeId: string;
  credit: boolean;
  limit: string;
}

/** A new customer for the book, typed on the spot. */
export function CustomerDialog({ phone = '', onClose, onSaved }: { phone?: string; onClose: () => void; onSaved: (answer: CustomerAnswer) => void }) {
  const { can } = useSession();
  const mayRate = can('orders.price_type');
  const mayCredit = can('customers.credit');
  const [form, setForm] = useState<Form>({ name: '', phone, email: '', address: '', notes: '', birthday: '', anniversary: '', priceTypeId: '', credit: false, limit: '' });
  const [rates, setRates] = useState<PriceType[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<FieldErrors>({});
  // Customers like the typed one saved since a press whose answer was lost: this press's or another station's.
  const [unsure, setUnsure] = useState<SavedSince | null>(null);
  const memo = useRef<SaveMemo | null>(null);

  useEffect(() => {
    if (!mayRate) return;
    let live = true;
    loadActiveRates().then(
      (list) => live && setRates(list),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [mayRate]);

  const set = (patch: Partial<Form>) => setForm((f) => ({ ...f, ...patch }));
  const text = (name: keyof Form) => ({ value: form[name] as string, onChange: (e: { target: { value: string } }) => set({ [name]: e.target.value }) });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || form.name.trim() === '') return;
    setError(null);
    setFieldErrors({});
    setUnsure(null);
    const body: NewCustomerBody = { name: form.name, phone: form.phone, email: form.email, address: form.address, notes: form.notes };
    if (form.birthday !== '') body.birthday = form.birthday;
    if (form.anniversary !== '') body.anniversary = form.anniversary;
    if (mayRate) body.priceTypeId = form.priceTypeId;
    if (mayCredit) {
      const credit = creditMembers(form.credit, form.limit);
      if (!credit) {
        setError(CREDIT_LIMIT_ERROR);
        return;
      }
      Object.assign(body, credit);
    }
    setSaving(true);
    try {
      onSaved(await saveCustomerOnce(body, memo, { find: findCustomers, save: saveCustomer }));
    } catch (failure) {
      if (failure instanceof SavedSince) setUnsure(failure);
      else setError(errorText(failure));
      if (failure instanceof ApiError) setFieldErrors(failure.fields);
    } finally {
      setSaving(false);
    }
  };

  // The chosen type stays on offer even when it was switched off since.
  const chosenOff = form.priceTypeId !== '' && !rates.some((r) => r.id === form.priceTypeId);
  const showRates = mayRate && (rates.length > 0 || form.priceTypeId !== '');

  return (
    <Dialog title="New customer" onClose={onClose}>
      <form className="cust-form" noValidate onSubmit={(e) => void submit(e)}>
        <Field id="cust-name" label="Name" required error={fieldErrors.name}>
          <input id="cust-name" autoFocus {...text('name')} />
        </Field>
        <Field id="cust-phone" label="Phone" error={fieldErrors.phone}>
          <input id="cust-phone" type="text" inputMode="tel" {...text('phone')} />
        </Field>
        <Field id="cust-email" label="Email" error={fieldErrors.email}>
          <input id="cust-email" type="email" {...text('email')} />
        </Field>
        <Field id="cust-address" label="Address" error={fieldErrors.address}>
          <input id="cust-address" {...text('address')} />
        </Field>
        <Field id="cust-notes" label="Notes" error={fieldErrors.notes}>
          <input id="cust-notes" {...text('notes')} />
        </Field>
        <div className="cust-form__row">
          <Field id="cust-birthday" label="Birthday" error={fieldErrors.birthday}>
            <input id="cust-birthday" placeholder="e.g. 07-14" {...text('birthday')} />
          </Field>
          <Field id="cust-anniversary" label="Anniversary" error={fieldErrors.anniversary}>
            <input id="cust-anniversary" placeholder="e.g. 1999-10-30" {...text('anniversary')} />
          </Field>
        </div>
        {showRates && (
          <Field id="cust-type" label="Customer type" error={fieldErrors.priceTypeId}>
            <select id="cust-type" value={form.priceTypeId} onChange={(e) => set({ priceTypeId: e.target.value })}>
              <option value="">Standard (the usual prices)</option>
              {rates.map((r) => (
                <option key={r.id} value={r.id}>
                  {r.name}
                </option>
              ))}
              {chosenOff && <option value={form.priceTypeId}>{form.priceTypeId} (off)</option>}
            </select>
          </Field>
        )}
        <fieldset className="cust-form__credit">
          <legend>Credit account</legend>
          {mayCredit ? (
            <>
              <label className="check">
                <input type="checkbox" checked={form.credit} onChange={(e) => set({ credit: e.target.checked })} />
                Allow this customer to pay later (customer credit)
              </label>
              {form.credit && (
                <Field id="cust-limit" label="Credit limit (₹)" error={fieldErrors.creditLimitMinor}>
                  <input id="cust-limit" inputMode="decimal" placeholder="No limit" {...text('limit')} />
                </Field>
              )}
            </>
          ) : (
            <p className="muted">Only a manager can allow credit for a customer.</p>
          )}
        </fieldset>
        {unsure && (
          <MayHaveRecordedNote unsure={unsure} again="Save customer">
            {unsure.found.map((customer) => (
              <button key={customer.id} type="button" className="secondary" onClick={() => onSaved({ customer })}>
                Use {customer.name}
              </button>
            ))}
          </MayHaveRecordedNote>
        )}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={saving || form.name.trim() === ''}>
            Save customer
          </button>
        </div>
      </form>
    </Dialog>
  );
}
