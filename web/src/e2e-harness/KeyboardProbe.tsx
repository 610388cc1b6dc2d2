import { useState, type FormEvent } from 'react';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';

/**
 * Fields of every kind for the on-screen keyboard's browser tests (?keyboard=1).
 * Values live in React state and are echoed, so a test sees what reached the state.
 */
export function KeyboardProbe() {
  const [name, setName] = useState('');
  const [note, setNote] = useState('');
  const [amount, setAmount] = useState('');
  const [secret, setSecret] = useState('');
  const [submits, setSubmits] = useState(0);
  const [dialog, setDialog] = useState(false);
  const [guests, setGuests] = useState('2');
  const [address, setAddress] = useState('');

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setSubmits((n) => n + 1);
  };

  return (
    <section className="kb-probe">
      <button type="button" className="secondary kb-probe__open" onClick={() => setDialog(true)}>
        Open dialog
      </button>
      <form className="kb-probe__form" onSubmit={submit}>
        <Field id="kb-name" label="Customer name">
          <input id="kb-name" value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field id="kb-note" label="Note">
          <textarea id="kb-note" rows={2} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <Field id="kb-amount" label="Amount">
          <input id="kb-amount" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field id="kb-secret" label="Secret">
          <input id="kb-secret" type="password" value={secret} onChange={(e) => setSecret(e.target.value)} />
        </Field>
        <button type="submit">Save</button>
      </form>
      <output data-testid="kb-state">{JSON.stringify({ name, note, amount, secret, submits, guests, address })}</output>
      <input className="kb-probe__low" aria-label="Table search" placeholder="Search tables" />
      <aside className="kb-probe__order" data-vkb-clear="">
        Order panel
      </aside>
      {dialog && (
        <Dialog title="New order" onClose={() => setDialog(false)}>
          <Field id="kb-guests" label="Guests">
            <input id="kb-guests" inputMode="numeric" value={guests} onChange={(e) => setGuests(e.target.value.replace(/\D/g, ''))} />
          </Field>
          {Array.from({ length: 5 }, (_, i) => (
            <Field key={i} id={`kb-extra-${i}`} label={`Detail ${i + 1}`}>
              <input id={`kb-extra-${i}`} />
            </Field>
          ))}
          <Field id="kb-address" label="Delivery address">
            <textarea id="kb-address" rows={3} value={address} onChange={(e) => setAddress(e.target.value)} />
          </Field>
          <div className="dialog__actions">
            <button type="button" className="secondary" onClick={() => setDialog(false)}>
              Cancel
            </button>
            <button type="button">Create order</button>
          </div>
        </Dialog>
      )}
    </section>
  );
}
