import { useEffect, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { Customer, NewCustomerBody } from '../api/contract/customers';
import type { DeliveryPerson } from '../api/contract/delivery';
import type { PriceType } from '../api/contract/menu';
import type { DeliveryPlatform, OrderType } from '../api/contract/orders';
import { useSession } from '../api/session';
import { findCustomers, loadActiveRates, loadDeliveryPersons, loadPlatforms } from '../customers/api';
import { creditMembers, CREDIT_LIMIT_ERROR } from '../customers/customerText';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import {
  customerSearchTerm,
  GUEST_CHOICES,
  newOrderTitle,
  personLabel,
  platformKind,
  platformNumberError,
  suggestionNote,
  type NewOrderResult,
} from './newOrderForm';
import { useOwedEntries } from '../owed/record';
import { customerForPress, keptCustomerFor } from './newOrderCustomer';
import { SavedSince } from '../customers/saveOnce';
import { PlatformMark } from './PlatformMark';
import './newOrder.css';

export const SUGGEST_PAUSE_MS = 250;
const DIRECT = '';

export interface NewOrderDialogProps {
  orderType: OrderType;
  /** The table or box it is for. */
  place?: string | null;
  /** Guests to start with (a booking's); 2 when not given. */
  guests?: number;
  busy: boolean;
  /** The host's failure to create. */
  error?: string | null;
  onClose: () => void;
  onCreate: (result: NewOrderResult) => void;
}

/** Loads a list on opening when `wanted` (`load` is a module-level function); a failure leaves it empty. */
function useList<T>(wanted: boolean, load: () => Promise<T[]>): T[] {
  const [list, setList] = useState<T[]>([]);
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    load().then(
      (answer) => live && setList(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [wanted, load]);
  return list;
}

const activePlatforms = async () => (await loadPlatforms()).filter((p) => p.isActive);
const activePersons = async () => (await loadDeliveryPersons()).filter((p) => p.isActive);

/** Opens a dine-in, takeaway or delivery order: guests, a platform's order number, or the customer. */
export function NewOrderDialog({ orderType, place, guests: startGuests = 2, busy, error, onClose, onCreate }: NewOrderDialogProps) {
  const { can } = useSession();
  const delivery = orderType === 'delivery';
  const mayRate = can('orders.price_type');
  const mayCredit = can('customers.credit');
  const mayKeep = can('customers.manage');

  const platforms = useList<DeliveryPlatform>(delivery, activePlatforms);
  const persons = useList<DeliveryPerson>(delivery, activePersons);
  const rates = useList<PriceType>(orderType !== 'dine_in' && mayRate, loadActiveRates);

  const [guests, setGuests] = useState(startGuests);
  const [from, setFrom] = useState(DIRECT);
  const [platformNo, setPlatformNo] = useState('');
  const [platformError, setPlatformError] = useState<string | null>(null);
  const [phone, setPhone] = useState('');
  const [name, setName] = useState('');
  const [address, setAddress] = useState('');
  const [personId, setPersonId] = useState('');
  const [chosen, setChosen] = useState<Customer | null>(null);
  const [found, setFound] = useState<{ term: string; list: Customer[] }>({ term: '', list: [] });
  const [keep, setKeep] = useState(false);
  const [rateId, setRateId] = useState('');
  const [payLater, setPayLater] = useState(false);
  const [limit, setLimit] = useState('');
  const [ownError, setOwnError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const platform = platforms.find((p) => p.id === from) ?? null;
  const term = orderType === 'dine_in' || platform ? null : customerSearchTerm(phone, name);

  useEffect(() => {
    if (!term || chosen) return;
    let live = true;
    const timer = setTimeout(() => {
      findCustomers(term).then(
        (list) => live && setFound({ term, list: list.slice(0, 5) }),
        () => undefined,
      );
    }, SUGGEST_PAUSE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [term, chosen]);

  const suggestions = term && !chosen && found.term === term ? found.list : [];
  // The customer an earlier press of this person saved, whose order is not settled yet (kept in the
  // station's record, also across a reload): listed for the same name and phone, it is this press's customer.
  const entries = useOwedEntries();
  const kept = chosen ? null : keptCustomerFor({ name, phone }, entries);
  const picked = chosen ?? (kept ? (suggestions.find((c) => c.id === kept.id) ?? null) : null);
  const working = busy || saving;

  const choose = (customer: Customer) => {
    setChosen(customer);
    setName(customer.name);
    setPhone(customer.phone ?? '');
    if (customer.address) setAddress(customer.address);
  };

  const startDirect = async () => {
    setOwnError(null);
    let customerId = picked?.id;
    if (!picked && keep && mayKeep && name.trim() !== '') {
      const credit = mayCredit && payLater ? creditMembers(true, limit) : undefined;
      if (credit === null) {
        setOwnError(CREDIT_LIMIT_ERROR);
        return;
      }
      const body: NewCustomerBody = { name, phone };
      if (delivery) body.address = address;
      if (mayRate && rateId) body.priceTypeId = rateId;
      if (credit) Object.assign(body, credit);
      setSaving(true);
      try {
        const saved = await customerForPress(body);
        // Chosen at once, the fields kept as typed: a retry after a failed order start uses it rather than saving it again.
        setChosen(saved);
        customerId = saved.id;
      } catch (failure) {
        setOwnError(errorText(failure));
        // Saved since a press whose answer was lost, by it or at another station: listed to be picked, not taken.
        if (failure instanceof SavedSince) {
          setOwnError(`No answer came back: the main PC may have saved this customer. ${failure.holds} Pick them below, or press Start order to save another.`);
          setFound({ term: term ?? '', list: failure.found });
        }
        return;
      } finally {
        setSaving(false);
      }
    }
    const result: NewOrderResult = { source: 'direct', customerName: name, customerPhone: phone };
    if (delivery) result.deliveryAddress = address;
    if (delivery && personId) result.deliveryPersonId = personId;
    if (customerId) result.customerId = customerId;
    onCreate(result);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (working) return;
    if (orderType === 'dine_in') onCreate({ guests });
    else if (platform) {
      const number = platformNo.trim();
      if (number === '') setPlatformError(platformNumberError(platform.name));
      else onCreate({ platformId: platform.id, platformOrderNo: number });
    } else void startDirect();
  };

  const pickFrom = (id: string) => {
    setFrom(id);
    setPlatformError(null);
  };

  const showCredit = keep && ((mayRate && rates.length > 0) || mayCredit);

  return (
    <Dialog title={newOrderTitle(orderType, place)} onClose={onClose} wide={orderType !== 'dine_in'} className="new-order">
      <form noValidate onSubmit={submit}>
        {orderType === 'dine_in' && (
          <fieldset className="new-order__box">
            <legend>Guests</legend>
            <div className="new-order__guests" role="group" aria-label="Guests">
              {GUEST_CHOICES.map((n) => (
                <button key={n} type="button" className="new-order__guest" aria-pressed={guests === n} onClick={() => setGuests(n)}>
                  {n}
                </button>
              ))}
            </div>
          </fieldset>
        )}

        {delivery && (
          <fieldset className="new-order__box">
            <legend>Order from</legend>
            <div className="new-order__from" role="group" aria-label="Order from">
              <button type="button" className="new-order__platform" aria-pressed={from === DIRECT} aria-label="Direct" onClick={() => pickFrom(DIRECT)}>
                <PlatformMark kind="direct" name="Direct" />
              </button>
              {platforms.map((p) => (
                <button key={p.id} type="button" className="new-order__platform" aria-pressed={from === p.id} aria-label={p.name} onClick={() => pickFrom(p.id)}>
                  <PlatformMark kind={platformKind(p.legacySource)} name={p.name} />
                </button>
              ))}
            </div>
          </fieldset>
        )}

        {platform && (
          <Field
            id="new-order-platform-no"
            label={`${platform.name} order number`}
            required
            hint={`The order number shown in the ${platform.name} app. It is printed on the kitchen ticket and the bill.`}
            error={platformError}
          >
            <input
              id="new-order-platform-no"
              autoFocus
              maxLength={40}
              placeholder="e.g. 4521786"
              value={platformNo}
              onChange={(e) => setPlatformNo(e.target.value)}
            />
          </Field>
        )}

        {orderType !== 'dine_in' && !platform && (
          <>
            <div className="new-order__row">
              <Field id="new-order-phone" label="Phone" hint="Type a phone or a name to find a saved customer">
                <input
                  id="new-order-phone"
                  type="tel"
                  value={phone}
                  onChange={(e) => {
                    setPhone(e.target.value);
                    setChosen(null);
                  }}
                />
              </Field>
              <Field id="new-order-name" label="Customer name">
                <input
                  id="new-order-name"
                  value={name}
                  onChange={(e) => {
                    setName(e.target.value);
                    if (chosen && e.target.value !== chosen.name) setChosen(null);
                  }}
                />
              </Field>
            </div>
            {suggestions.length > 0 && !picked && (
              <ul className="new-order__suggestions" aria-label="Saved customers">
                {suggestions.map((c) => (
                  <li key={c.id}>
                    <button type="button" className="new-order__suggestion" onClick={() => choose(c)}>
                      <b>{c.name}</b>
                      <span>{c.phone ?? ''}</span>
                      <span className="new-order__note">{suggestionNote(c)}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
            {picked && (
              <p className="new-order__chosen" role="status">
                {' Saved customer: '}
                <b>{picked.name}</b>
                {picked.creditEnabled && ' · credit allowed'}
              </p>
            )}
            {!picked && mayKeep && name.trim() !== '' && (
              <label className="check">
                <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} />
                Save to the customer book
              </label>
            )}
            {!picked && mayKeep && name.trim() !== '' && showCredit && (
              <div className="new-order__row new-order__row--three">
                {mayRate && rates.length > 0 && (
                  <Field id="new-order-type" label="Customer type">
                    <select id="new-order-type" value={rateId} onChange={(e) => setRateId(e.target.value)}>
                      <option value="">Standard</option>
                      {rates.map((r) => (
                        <option key={r.id} value={r.id}>
                          {r.name}
                        </option>
                      ))}
                    </select>
                  </Field>
                )}
                {mayCredit && (
                  <fieldset className="new-order__credit">
                    <legend>Credit account</legend>
                    <label className="check">
                      <input type="checkbox" checked={payLater} onChange={(e) => setPayLater(e.target.checked)} />
                      Allow pay later
                    </label>
                  </fieldset>
                )}
                {mayCredit && payLater && (
                  <Field id="new-order-limit" label="Credit limit (₹)">
                    <input id="new-order-limit" inputMode="decimal" placeholder="No limit" value={limit} onChange={(e) => setLimit(e.target.value)} />
                  </Field>
                )}
              </div>
            )}
            {delivery && (
              <div className="new-order__row">
                <Field id="new-order-address" label="Delivery address">
                  <input id="new-order-address" value={address} onChange={(e) => setAddress(e.target.value)} />
                </Field>
                <Field
                  id="new-order-person"
                  label="Delivery person"
                  hint={persons.length > 0 ? 'Who takes the order. It can be changed later on the order.' : 'No delivery persons yet: add them in Admin Control → Delivery persons.'}
                >
                  <select id="new-order-person" value={personId} onChange={(e) => setPersonId(e.target.value)}>
                    <option value="">Assign later</option>
                    {persons.map((p) => (
                      <option key={p.id} value={p.id}>
                        {personLabel(p)}
                      </option>
                    ))}
                  </select>
                </Field>
              </div>
            )}
          </>
        )}

        {(ownError ?? error) && (
          <p className="error-text" role="alert">
            {ownError ?? error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={working}>
            {working ? 'Opening…' : 'Start order'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
