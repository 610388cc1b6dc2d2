import { useState } from 'react';
import { BookUser, Pencil, Save } from 'lucide-react';
import { errorText } from '../../api/client';
import type { Order } from '../../api/contract/orders';
import type { OrderDraft } from '../draft';
import { GuestsPicker } from '../tableOps/GuestsPicker';
import { patchPeople, showHeldPeople } from './api';
import { copyOf, differs, draftCopy, hasSavedPerson, peoplePatch, type PeopleCopy } from './rules';
import { PersonSummary } from './PersonSummary';
import './people.css';

export interface PeopleRowsProps {
  /** The order, or null for a free table whose people go into the draft. */
  order: Order | null;
  canEdit: boolean;
  typeInView: string;
  draft: OrderDraft;
  setDraft: (draft: OrderDraft) => void;
  onSaved: (order: Order) => void;
  onError: (message: string) => void;
  onCustomerBook?: () => void;
}

/**
 * The Modern people rows: mobile, name, address, KOT note and guests. On an
 * order they are a local copy saved with one button; on a free table they
 * fill the draft the first item sends. The host keys them by the order's
 * identity, so another order (or the draft's order once made) starts afresh.
 */
export function PeopleRows({ order, canEdit, typeInView, draft, setDraft, onSaved, onError, onCustomerBook }: PeopleRowsProps) {
  const [local, setLocal] = useState<PeopleCopy>(() => (order ? copyOf(order) : draftCopy(draft)));
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);

  // The person saved at another station comes in; the guests and note typed here stay.
  const saved = order ? copyOf(order) : null;
  const savedKey = saved ? JSON.stringify([saved.phone, saved.name, saved.address]) : '';
  const [seen, setSeen] = useState(savedKey);
  if (saved && seen !== savedKey) {
    setSeen(savedKey);
    setLocal((old) => ({ ...old, phone: saved.phone, name: saved.name, address: saved.address }));
  }

  const values = order ? local : draftCopy(draft);
  const set = (patch: Partial<PeopleCopy>) => {
    if (order) setLocal((old) => ({ ...old, ...patch }));
    else setDraft({ ...draft, ...patch });
  };

  const type = order?.orderType ?? typeInView;
  const changed = order ? differs(local, order) : false;
  const summary =
    order !== null && hasSavedPerson(order) && !editing && local.phone === saved!.phone && local.name === saved!.name && local.address === saved!.address;

  const save = async () => {
    if (!order) return;
    if (!changed) {
      setEditing(false);
      return;
    }
    setSaving(true);
    try {
      onSaved(await patchPeople(order, peoplePatch(order, local)));
      setEditing(false);
    } catch (failure) {
      onError(errorText(failure));
      void showHeldPeople(order.id, onSaved);
    } finally {
      setSaving(false);
    }
  };

  const saveButton = (disabled: boolean) => (
    <button type="button" className="people__save" aria-label="Save customer details" title="Save customer details" disabled={disabled} onClick={() => void save()}>
      <Save size={16} aria-hidden="true" />
      <span>Save customer details</span>
    </button>
  );

  let first;
  if (summary) {
    first = (
      <div className="people__row">
        <PersonSummary order={order} withAddress />
        <button type="button" className="people__icon secondary" aria-label="Change customer details" title="Change customer details" disabled={!canEdit} onClick={() => setEditing(true)}>
          <Pencil size={16} aria-hidden="true" />
        </button>
        {changed && saveButton(saving || !canEdit)}
      </div>
    );
  } else {
    first = (
      <div className="people__row">
        <input type="tel" className="people__phone" aria-label="Mobile" placeholder="Mobile" disabled={!canEdit} value={values.phone} onChange={(e) => set({ phone: e.target.value })} />
        <input type="text" className="people__name" aria-label="Customer name" placeholder="Name" disabled={!canEdit} value={values.name} onChange={(e) => set({ name: e.target.value })} />
        <button type="button" className="people__icon secondary" aria-label="Choose a saved customer" title="Choose a saved customer" disabled={!canEdit} onClick={onCustomerBook}>
          <BookUser size={16} aria-hidden="true" />
        </button>
        {order && saveButton(saving || !canEdit || (!changed && !hasSavedPerson(order)))}
      </div>
    );
  }

  return (
    <div className="people people--modern">
      {first}
      <div className="people__row">
        {type === 'delivery' && !summary && (
          <input type="text" className="people__address" aria-label="Delivery address" placeholder="Address" disabled={!canEdit} value={values.address} onChange={(e) => set({ address: e.target.value })} />
        )}
        <input type="text" className="people__note" aria-label="KOT note" placeholder="KOT Note" maxLength={300} disabled={!canEdit} value={values.note} onChange={(e) => set({ note: e.target.value })} />
        {type === 'dine_in' && <GuestsPicker value={values.guests} disabled={!canEdit} onChange={(guests) => set({ guests })} />}
      </div>
    </div>
  );
}
