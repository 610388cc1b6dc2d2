import { Bike, HandCoins } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../api/client';
import type { RiderCash } from '../api/contract/delivery';
import { confirmQuestion } from '../ui/confirm';
import { formatMoney } from '../ui/money';
import { loadRiderCash, receiveRiderCash } from './api';
import { receiveAsAsked } from './riderCash';
import { MayHaveRecorded } from '../api/lostAnswer';
import { MayHaveRecordedNote } from '../ui/MayHaveRecordedNote';
import './delivery.css';

/** Cash the delivery persons hold from cash-on-delivery orders, handed over at the counter. */
export function RiderCashPanel({ refreshKey }: { refreshKey: unknown }) {
  const [list, setList] = useState<RiderCash[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const latest = useRef(0);

  useEffect(() => {
    const mine = ++latest.current;
    loadRiderCash().then(
      (answer) => {
        if (mine === latest.current) setList(answer);
      },
      () => undefined,
    );
    return () => {
      latest.current += 1;
    };
  }, [refreshKey]);

  const receive = async (person: RiderCash) => {
    // One tap clears what the person holds: ask first, and send only while they hold what was asked about.
    if (!(await confirmQuestion(`Received ${formatMoney(person.amountMinor)} in cash from ${person.name}?`))) return;
    setError(null);
    setUnsure(null);
    setBusy(true);
    try {
      const outcome = await receiveAsAsked(person, { load: loadRiderCash, receive: receiveRiderCash });
      latest.current += 1;
      setList(outcome.list);
      if (outcome.kind !== 'received') setError(outcome.told);
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) {
        setUnsure(failure);
        loadRiderCash().then((now) => {
          latest.current += 1;
          setList(now);
        }, () => undefined);
      } else setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  if (list.length === 0 && !error && !unsure) return null;
  return (
    <section className="rider-cash" aria-label="Cash with delivery persons">
      <HandCoins size={20} aria-hidden="true" />
      <b className="rider-cash__title">Cash with delivery persons</b>
      {list.map((p) => (
        <span key={p.deliveryPersonId} className="rider-cash__pill">
          <Bike size={16} aria-hidden="true" />
          <b>{p.name}</b>
          <span className="rider-cash__amount">{formatMoney(p.amountMinor)}</span>
          <small>{p.collections.length === 1 ? '1 delivery' : `${p.collections.length} deliveries`}</small>
          <button type="button" className="rider-cash__received" disabled={busy} onClick={() => void receive(p)}>
            Received
          </button>
        </span>
      ))}
      {unsure && <MayHaveRecordedNote unsure={unsure} />}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
