import { useEffect, useRef, useState } from 'react';
import { Funnel } from 'lucide-react';
import type { Floor } from '../api/contract/tables';
import { useLayer } from '../ui/escapeLayers';
import { FILTER_STATES, STATE_LABELS } from './cardState';
import { activeFilterCount, SHOW_DINE_IN, SHOW_RUNNING } from './gridRules';

export interface FilterValue {
  floor: string;
  state: string;
}

/** "Filter tables": Show (every floor of every kind) and order state, applied as they are chosen. */
export function TableFilterMenu({ floors, value, onChange }: { floors: readonly Floor[]; value: FilterValue; onChange: (patch: Partial<FilterValue>) => void }) {
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const count = activeFilterCount(value.floor, value.state);
  useLayer(open, () => {
    setOpen(false);
    buttonRef.current?.focus();
  });

  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!boxRef.current?.contains(target) && !buttonRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const shows = [
    { id: '', label: 'All' },
    { id: SHOW_RUNNING, label: 'Running Orders' },
    { id: SHOW_DINE_IN, label: 'Dine-in' },
    ...floors.map((f) => ({ id: f.id, label: f.name })),
  ];
  const states = [{ id: 'all', label: 'All states' }, ...FILTER_STATES.map((s) => ({ id: s, label: STATE_LABELS[s] }))];

  return (
    <>
      <button ref={buttonRef} type="button" className="tbar__button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <Funnel size={16} aria-hidden="true" />
        Filter tables
        {count > 0 && (
          <span className="tbar__badge" aria-label={`${count} active`}>
            {count}
          </span>
        )}
      </button>
      {open && (
        <div ref={boxRef} className="tfilter" role="dialog" aria-label="Filter tables">
          <fieldset>
            <legend>Show</legend>
            {shows.map((s) => (
              <label key={s.id || 'all'}>
                <input type="radio" name="tfilter-show" checked={value.floor === s.id} onChange={() => onChange({ floor: s.id })} />
                {s.label}
              </label>
            ))}
          </fieldset>
          <fieldset>
            <legend>Order state</legend>
            {states.map((s) => (
              <label key={s.id}>
                <input type="radio" name="tfilter-state" checked={value.state === s.id} onChange={() => onChange({ state: s.id })} />
                {s.label}
              </label>
            ))}
          </fieldset>
          <div className="tfilter__foot">
            <button type="button" className="secondary" disabled={count === 0} onClick={() => onChange({ floor: '', state: 'all' })}>
              Clear filters
            </button>
            <button type="button" onClick={() => setOpen(false)}>
              Done
            </button>
          </div>
        </div>
      )}
    </>
  );
}
