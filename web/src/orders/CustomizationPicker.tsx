import { useState, type ReactNode } from 'react';
import { Check, Search, SlidersHorizontal, X } from 'lucide-react';
import { commaListHas, toggleCommaList } from '../ui/lists';

export interface QuickNote {
  id: string;
  name: string;
}

/** Quick notes (and the caller's add-on blocks) for a dish, editing its kitchen note. */
export function CustomizationPicker({
  customizations,
  note,
  onNote,
  onClose,
  disabled,
  blocks,
}: {
  customizations: QuickNote[];
  note: string;
  onNote: (note: string) => void;
  onClose: () => void;
  disabled: boolean;
  /** Built by the caller for the trimmed, lower-cased search text. */
  blocks?: (search: string) => ReactNode[];
}) {
  const [search, setSearch] = useState('');
  const text = search.trim().toLowerCase();
  const shown = blocks ? blocks(text) : [];
  const notes = customizations.filter((c) => c.name.toLowerCase().includes(text));
  return (
    <section className="cz-picker" aria-label="Customization">
      <header className="cz-picker__header">
        <SlidersHorizontal size={18} aria-hidden="true" />
        <div className="cz-picker__titles">
          <h3>Customization</h3>
          <p>Choose your preferred options</p>
        </div>
        <button type="button" className="cz-picker__close" aria-label="Close" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
        <label className="cz-picker__search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="Search customization"
            placeholder="Search customization…"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
      </header>
      <div className="cz-picker__body">
        {shown}
        {notes.length > 0 && (
          <>
            {shown.length > 0 && <h4 className="cz-picker__subhead">Quick notes</h4>}
            <div className="choice-grid choice-grid--3" role="group" aria-label="Customizations">
              {notes.map((c) => {
                const on = commaListHas(note, c.name);
                return (
                  <button
                    key={c.id}
                    type="button"
                    className={on ? 'choice-tile choice-tile--on' : 'choice-tile'}
                    aria-pressed={on}
                    disabled={disabled}
                    onClick={() => onNote(toggleCommaList(note, c.name))}
                  >
                    <span className="choice-tile__name">{c.name}</span>
                    <span className="choice-tile__check" aria-hidden="true">
                      {on && <Check size={14} />}
                    </span>
                  </button>
                );
              })}
            </div>
          </>
        )}
        {notes.length === 0 && shown.length === 0 && <p className="muted">No customization matches.</p>}
      </div>
    </section>
  );
}
