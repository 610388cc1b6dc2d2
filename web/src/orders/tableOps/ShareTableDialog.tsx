import { useEffect, useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../../api/client';
import { MayHaveRecorded, sinceText, writeAfterLook, writeOrRecheck } from '../../api/lostAnswer';
import { MayHaveRecordedNote } from '../../ui/MayHaveRecordedNote';
import type { Order } from '../../api/contract/orders';
import type { Floor, Table } from '../../api/contract/tables';
import { Dialog } from '../../ui/Dialog';
import { loadAllFloors, shareTable, unshareTable } from './api';
import { findSharedTable, QUICK_NAMES, SHARE_BLANK, shareBase, sharedChildren, suffixTaken, suggestedSuffix } from './rules';

/** A field message for `suffix` says what is wrong with the name; it goes before the general message. */
const shareError = (failure: unknown) => (failure instanceof ApiError && failure.fields.suffix ? failure.fields.suffix : errorText(failure));

/** Gives a second party at a big table a table of their own ("1 A"), with its own order and bill. */
export function ShareTableDialog({ order, onClose, onShared }: { order: Order; onClose: () => void; onShared: (table: Table) => void }) {
  const [floors, setFloors] = useState<Floor[] | null>(null);
  const [typed, setTyped] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A lost answer after which a table of the typed name stands: this press's or another station's.
  const [unsure, setUnsure] = useState<{ told: MayHaveRecorded; table: Table | null } | null>(null);

  useEffect(() => {
    let live = true;
    loadAllFloors().then(
      (list) => live && setFloors(list),
      (failure) => {
        if (!live) return;
        setError(errorText(failure));
        setFloors([]);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const known = floors ?? [];
  const base = shareBase(known, order.tableId, order.tableName);
  const suffix = typed ?? (floors ? suggestedSuffix(known, base) : '');
  const children = sharedChildren(known, base);
  const upper = suffix.trim().toUpperCase();

  const choose = (text: string) => {
    setTyped(text);
    setError(null);
    setUnsure(null);
  };

  const takeAway = async (child: Table) => {
    setError(null);
    try {
      // After a lost answer the floors say whether the table went.
      const floorsNow = await writeOrRecheck(
        () => unshareTable(child.id),
        async () => {
          const now = await loadAllFloors();
          return now.some((f) => f.tables.some((t) => t.id === child.id && t.isActive)) ? null : now;
        },
        { maybe: `${child.name} may have been taken away`, check: 'Look at the tables before you take it away again.' },
      );
      setFloors(floorsNow);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || floors === null || !order.tableId) return;
    if (suffix.trim() === '') {
      setError(SHARE_BLANK);
      return;
    }
    setBusy(true);
    setError(null);
    setUnsure(null);
    try {
      // After a lost answer the floors say whether a table of that name was made since the press: this
      // press's, or another station's that shared the same name meanwhile (the main PC makes one of them at
      // most): said, never taken as this press's. Nothing is sent unless the read at the press succeeded.
      const answer = await writeAfterLook<Floor[], Floor[]>(
        loadAllFloors,
        () => shareTable(order.tableId!, suffix.trim()),
        (before, now) => {
          const was = findSharedTable(before, base.name, suffix);
          const found = findSharedTable(now, base.name, suffix);
          return found && found.id !== was?.id ? { kind: 'unsure', told: sinceText(`${found.name} was made`) } : { kind: 'nothing' };
        },
        () => 'What the tables hold now could not be read: look at Dine-in before you share again.',
      );
      const made = findSharedTable(answer, base.name, suffix);
      onClose();
      if (made) onShared(made);
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) {
        // The name stays as pressed: the next letter is the cashier's choice, not a second table by the same press.
        setTyped(suffix);
        const now = await loadAllFloors().catch(() => null);
        if (now) setFloors(now);
        setUnsure({ told: failure, table: now && findSharedTable(now, base.name, suffix) });
      } else setError(shareError(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title="Share Table" onClose={onClose} className="share-dialog">
      <form onSubmit={(e) => void submit(e)}>
        <p>
          {base.name} is big and already has customers. Give the new customers a table of their own: it gets its own order and bill, stands right after{' '}
          {base.name} in Dine-in, and goes by itself when they have paid.
        </p>
        <div className="share-name">
          <span className="share-name__base">{base.name}</span>
          <input
            type="text"
            aria-label="Name of the shared table"
            placeholder="A, B, C ..."
            maxLength={8}
            autoFocus
            value={suffix}
            onChange={(e) => choose(e.target.value)}
          />
        </div>
        <div className="share-quick" role="group" aria-label="Quick names">
          {QUICK_NAMES.map((letter) => (
            <button
              key={letter}
              type="button"
              className={upper === letter ? 'share-quick__on' : 'secondary'}
              aria-pressed={upper === letter}
              disabled={suffixTaken(known, base, letter)}
              onClick={() => choose(letter)}
            >
              {letter}
            </button>
          ))}
        </div>
        <p>
          New table: <strong>{suffix.trim() === '' ? '—' : `${base.name} ${suffix.trim()}`}</strong>
        </p>
        {children.length > 0 && (
          <section className="share-children">
            <h3>Already shared from {base.name}</h3>
            <ul aria-label={`Tables shared from ${base.name}`}>
              {children.map((child) => (
                <li key={child.id}>
                  <span>{child.name}</span>
                  {child.openOrder ? (
                    <span className="muted">customers seated</span>
                  ) : (
                    <>
                      <span className="muted">empty</span>
                      <button type="button" className="secondary" aria-label={`Take away ${child.name}`} onClick={() => void takeAway(child)}>
                        Take away
                      </button>
                    </>
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
        {unsure && (
          <MayHaveRecordedNote unsure={unsure.told}>
            {unsure.table && (
              <button
                type="button"
                className="secondary"
                onClick={() => {
                  onClose();
                  onShared(unsure.table!);
                }}
              >
                Open {unsure.table.name}
              </button>
            )}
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
          <button type="submit" disabled={busy || floors === null}>
            {busy ? 'Sharing…' : 'OK'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
