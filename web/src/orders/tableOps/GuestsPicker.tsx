import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { ChevronDown, Users } from 'lucide-react';
import { useLayer } from '../../ui/escapeLayers';
import { committedGuests, offeredGuests } from './rules';

/**
 * The number of guests: typed (digits only) or picked from a list of common
 * counts. It reports a new valid count as text; the host decides what that does.
 */
export function GuestsPicker({ value, disabled = false, onChange }: { value: string; disabled?: boolean; onChange: (value: string) => void }) {
  const [pending, setPending] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const shown = open && !disabled;
  // However the list was opened, Escape closes it and goes no further.
  useLayer(shown, () => {
    setPending(null);
    setOpen(false);
  });

  useEffect(() => {
    if (!shown) return;
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!boxRef.current?.contains(target) && !listRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [shown]);

  // The list is drawn in the page's body, outside the scroll boxes around the
  // field (which would clip it and lay their neighbours over it), placed above
  // the field, or below it where there is no room above.
  useLayoutEffect(() => {
    if (!shown) return;
    const place = () => {
      const box = boxRef.current;
      const list = listRef.current;
      if (!box || !list) return;
      const field = box.getBoundingClientRect();
      const { width, height } = list.getBoundingClientRect();
      const room = 4;
      const above = field.top - room - height;
      const top = above >= room ? above : Math.max(room, Math.min(field.bottom + room, window.innerHeight - height - room));
      const left = Math.max(room, Math.min(field.left, window.innerWidth - width - room));
      list.style.top = `${top}px`;
      list.style.left = `${left}px`;
    };
    place();
    window.addEventListener('resize', place);
    document.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      document.removeEventListener('scroll', place, true);
    };
  }, [shown]);

  const commit = (text: string) => {
    setPending(null);
    const next = committedGuests(text, value);
    if (next !== null) onChange(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      setOpen(false);
      if (pending !== null) commit(pending);
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      setOpen(true);
    } else if (event.key === 'Escape' && (open || pending !== null)) {
      // Only the picker's own state goes; the dialog or page around it stays.
      event.preventDefault();
      event.stopPropagation();
      setPending(null);
      setOpen(false);
    }
  };

  const counts = offeredGuests(value);
  return (
    <div className="guests" ref={boxRef}>
      <Users size={16} aria-hidden="true" />
      <span className="guests__label">Guests:</span>
      <input
        type="text"
        className="guests__input"
        aria-label="Guests"
        inputMode="numeric"
        maxLength={3}
        placeholder="—"
        autoComplete="off"
        disabled={disabled}
        value={pending ?? value}
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => setPending(e.target.value.replace(/\D/gu, '').slice(0, 3))}
        onBlur={() => {
          if (pending !== null) commit(pending);
        }}
        onKeyDown={onKeyDown}
      />
      <button
        type="button"
        className="guests__open"
        aria-label="Choose the number of guests"
        aria-expanded={open}
        tabIndex={-1}
        disabled={disabled}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => setOpen((o) => !o)}
      >
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {shown &&
        createPortal(
          <ul className="guests__list" role="listbox" aria-label="Number of guests" ref={listRef}>
            {counts.map((n) => (
              <li
                key={n}
                role="option"
                aria-selected={String(n) === value}
                className={String(n) === value ? 'guests__count guests__count--on' : 'guests__count'}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  setOpen(false);
                  commit(String(n));
                }}
              >
                {n}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </div>
  );
}
