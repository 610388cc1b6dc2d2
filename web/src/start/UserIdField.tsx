import { useEffect, useRef, useState, type MouseEvent, type PointerEvent } from 'react';
import { staffLabel, type StaffEntry } from './signInApi';

/** A press by finger (or pen), or any press where the till is used by finger. */
const byFinger = (event: PointerEvent) => event.pointerType !== 'mouse' || document.documentElement.getAttribute('data-touch') === 'primary';

/** Presses after a finger's own within this long are that finger's (the engine's mouse events that follow it). */
const SAME_PRESS_MS = 800;

/**
 * The "User ID" select. A finger opens a list the page draws, its rows a
 * finger high, in place of the engine's own pop-up (whose rows are a mouse's
 * size in the program's window); the mouse and the keyboard keep the
 * select's own.
 */
export function UserIdField({ staff, staffId, onChoose }: { staff: StaffEntry[] | null; staffId: string; onChoose: (id: string) => void }) {
  const [open, setOpen] = useState(false);
  const fingerAt = useRef(-Infinity);
  const selectRef = useRef<HTMLSelectElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const onPointerDown = (event: PointerEvent<HTMLSelectElement>) => {
    if (!staff || staff.length === 0 || !byFinger(event)) return;
    event.preventDefault();
    fingerAt.current = Date.now();
    setOpen((was) => !was);
  };
  // The engine's pop-up opens on the press that follows a finger's: it is held back.
  const onMouseDown = (event: MouseEvent<HTMLSelectElement>) => {
    if (Date.now() - fingerAt.current < SAME_PRESS_MS) event.preventDefault();
  };

  useEffect(() => {
    if (!open) return;
    listRef.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
    const away = (event: globalThis.PointerEvent) => {
      const target = event.target as Node;
      if (!listRef.current?.contains(target) && !selectRef.current?.contains(target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // Escape closes the list alone, not the page's close guard.
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
      selectRef.current?.focus();
    };
    document.addEventListener('pointerdown', away, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', away, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  const choose = (id: string) => {
    setOpen(false);
    onChoose(id);
  };

  return (
    <div className="field signin__user">
      <label htmlFor="ln-user">User ID</label>
      <select
        ref={selectRef}
        id="ln-user"
        value={staffId}
        onChange={(e) => choose(e.target.value)}
        onPointerDown={onPointerDown}
        onMouseDown={onMouseDown}
      >
        <option value="">{staff === null ? 'Loading…' : 'Choose your user ID…'}</option>
        {(staff ?? []).map((entry) => (
          <option key={entry.id} value={entry.id}>
            {staffLabel(entry)}
          </option>
        ))}
      </select>
      {open && staff && (
        <div ref={listRef} className="signin__users" role="listbox" aria-label="Choose your user ID">
          {staff.map((entry) => (
            <button key={entry.id} type="button" role="option" aria-selected={entry.id === staffId} className="signin__users-row" onClick={() => choose(entry.id)}>
              {staffLabel(entry)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
