import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { useLayer } from '../ui/escapeLayers';
import { staffLabel, type StaffEntry } from './signInApi';

/** A press by finger (or pen), or any press where the till is used by finger. */
const byFinger = (event: PointerEvent) => event.pointerType !== 'mouse' || document.documentElement.getAttribute('data-touch') === 'primary';

/** Presses after a finger's own within this long are that finger's (the engine's mouse events that follow it). */
const SAME_PRESS_MS = 800;

/**
 * The "User ID" select. A finger opens a list the page draws, its rows a
 * finger high, in place of the engine's own pop-up (whose rows are a mouse's
 * size in the program's window); the mouse keeps the select's own. The
 * keyboard opens the page's list too: its arrows move within it, Enter
 * chooses and Escape closes it.
 */
export function UserIdField({ staff, staffId, onChoose }: { staff: StaffEntry[] | null; staffId: string; onChoose: (id: string) => void }) {
  const [open, setOpen] = useState(false);
  const fingerAt = useRef(-Infinity);
  const selectRef = useRef<HTMLSelectElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const openedByKey = useRef(false);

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

  // Escape closes the list alone (not the page's close guard), the focus back on User ID.
  useLayer(open, () => {
    setOpen(false);
    selectRef.current?.focus();
  });

  const rows = () => Array.from(listRef.current?.querySelectorAll<HTMLElement>('[role="option"]') ?? []);
  const chosenAt = () => Math.max(0, (staff ?? []).findIndex((entry) => entry.id === staffId));
  const focusRow = (at: number) => {
    const all = rows();
    all[Math.max(0, Math.min(all.length - 1, at))]?.focus();
  };

  useEffect(() => {
    if (!open) return;
    listRef.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
    if (openedByKey.current) focusRow(chosenAt());
    openedByKey.current = false;
    const away = (event: globalThis.PointerEvent) => {
      const target = event.target as Node;
      if (!listRef.current?.contains(target) && !selectRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', away, true);
    return () => document.removeEventListener('pointerdown', away, true);
    // The rows are read as they are when the list opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // The keyboard opens the page's list too: the select's own would choose at each arrow and move on to PIN.
  const onSelectKeyDown = (event: KeyboardEvent<HTMLSelectElement>) => {
    if (!staff || staff.length === 0 || event.ctrlKey || event.metaKey) return;
    if (!['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(event.key)) return;
    event.preventDefault();
    if (open) focusRow(chosenAt());
    else {
      openedByKey.current = true;
      setOpen(true);
    }
  };

  // Arrows move within the list; Enter (or a press) chooses the row; Tab leaves it closed.
  const onListKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const all = rows();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const to = { ArrowDown: at < 0 ? chosenAt() : at + 1, ArrowUp: at < 0 ? chosenAt() : at - 1, Home: 0, End: all.length - 1 }[event.key];
    if (to !== undefined) {
      event.preventDefault();
      focusRow(to);
    } else if (event.key === 'Tab') setOpen(false);
  };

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
        onKeyDown={onSelectKeyDown}
      >
        <option value="">{staff === null ? 'Loading…' : 'Choose your user ID…'}</option>
        {(staff ?? []).map((entry) => (
          <option key={entry.id} value={entry.id}>
            {staffLabel(entry)}
          </option>
        ))}
      </select>
      {open && staff && (
        <div ref={listRef} className="signin__users" role="listbox" aria-label="Choose your user ID" onKeyDown={onListKeyDown}>
          {staff.map((entry) => (
            <button key={entry.id} type="button" role="option" aria-selected={entry.id === staffId} tabIndex={entry.id === staffId ? 0 : -1} className="signin__users-row" onClick={() => choose(entry.id)}>
              {staffLabel(entry)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
