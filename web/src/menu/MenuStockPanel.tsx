import { Ban, Check, X } from 'lucide-react';
import { useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { errorText } from '../api/client';
import type { Menu, MenuItem, MenuSection } from '../api/contract/menu';
import { FoodDot } from '../ui/FoodDot';
import { useLayer } from '../ui/escapeLayers';
import { useFocusTrap } from '../ui/useFocusTrap';
import { setItemAvailability } from './api';
import { outOfStock, stockFilterFor, stockRows, type StockFilter } from './stock';
import './menuStock.css';

export interface MenuStockPanelProps {
  /** Null while the menu loads. */
  menu: Menu | null;
  /** The kitchen sections the display shows. */
  sections: MenuSection[];
  /** The section chosen on the display, or null for all. */
  initialSection: string | null;
  /** The user has `kitchen.update` or `menu.manage`. */
  canChange: boolean;
  /** Gets the whole menu that a change answered. */
  onChanged: (menu: Menu) => void;
  onClose: () => void;
}

const sameFilter = (a: StockFilter, b: StockFilter) =>
  a.kind === b.kind && (a.kind !== 'section' || (b.kind === 'section' && a.id === b.id));

/** "Menu stock": marks items out of stock and back in stock. */
export function MenuStockPanel({ menu, sections, initialSection, canChange, onChanged, onClose }: MenuStockPanelProps) {
  const [filter, setFilter] = useState<StockFilter>(() => stockFilterFor(initialSection));
  const [search, setSearch] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [working, setWorking] = useState<ReadonlySet<string>>(() => new Set());
  const workingRef = useRef(new Set<string>());
  // Changes of different items run side by side and each answers the whole
  // menu: an answer is handed on only when no change started later has
  // already handed on its own, so an older menu never replaces a newer one.
  // A skipped answer's effect arrives with the next menu load ("menu.changed").
  const started = useRef(0);
  const handedOn = useRef(0);
  const panelRef = useRef<HTMLDivElement>(null);
  useFocusTrap(panelRef);
  useLayer(true);

  const out = menu ? outOfStock(menu).length : 0;
  const rows = menu ? stockRows(menu, filter, search) : [];
  const categoryName = new Map((menu?.categories ?? []).map((c) => [c.id, c.name]));

  const mark = (id: string, on: boolean) => {
    if (on) workingRef.current.add(id);
    else workingRef.current.delete(id);
    setWorking(new Set(workingRef.current));
  };

  const change = async (item: MenuItem) => {
    if (!canChange || workingRef.current.has(item.id)) return;
    const mine = ++started.current;
    mark(item.id, true);
    setError(null);
    try {
      const answer = await setItemAvailability(item.id, !item.isAvailable);
      if (mine > handedOn.current) {
        handedOn.current = mine;
        onChanged(answer);
      }
    } catch (failure) {
      setError(`${item.name}: ${errorText(failure)}`);
    } finally {
      mark(item.id, false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onClose();
  };

  const chips: { label: string; filter: StockFilter }[] = [
    { label: 'All', filter: { kind: 'all' } },
    { label: `Out of stock (${out})`, filter: { kind: 'out' } },
    ...sections.map((s) => ({ label: s.name, filter: { kind: 'section', id: s.id } as StockFilter })),
  ];

  const emptyText = filter.kind === 'out' && search.trim() === '' ? 'Nothing is out of stock.' : 'No items match.';

  // Drawn into the body, so the look of the screen that opens it cannot leak in.
  return createPortal(
    <div className="stock" ref={panelRef} role="dialog" aria-modal="true" aria-label="Menu stock" tabIndex={-1} onKeyDown={onKeyDown}>
      <header className="stock__head">
        <div>
          <h2>Menu stock</h2>
          <p className="stock__count">{out === 0 ? 'Everything is in stock' : `${out} out of stock`}</p>
        </div>
        <button type="button" className="stock__close" aria-label="Close stock" onClick={onClose}>
          <X size={22} aria-hidden="true" />
        </button>
      </header>

      <div className="stock__tools">
        <input
          className="stock__search"
          type="search"
          placeholder="Search item or code"
          aria-label="Search stock"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <div className="stock__chips" role="group" aria-label="Show">
          {chips.map((chip) => {
            const chosen = sameFilter(chip.filter, filter);
            return (
              <button
                key={chip.filter.kind === 'section' ? `s-${chip.filter.id}` : chip.filter.kind}
                type="button"
                className={`stock__chip${chosen ? ' stock__chip--on' : ''}`}
                aria-pressed={chosen}
                onClick={() => setFilter(chip.filter)}
              >
                {chip.label}
              </button>
            );
          })}
        </div>
      </div>

      {!canChange && <p className="stock__note">You can see the stock here but not change it.</p>}
      {error && (
        <p className="stock__error" role="alert">
          {error}
        </p>
      )}

      <div className="stock__list" role="list" aria-label="Items" data-vkb-clear="">
        {menu === null ? (
          <p className="stock__empty">Loading the menu…</p>
        ) : rows.length === 0 ? (
          <p className="stock__empty">{emptyText}</p>
        ) : (
          rows.map((item) => {
            const soldOut = !item.isAvailable;
            return (
              <div key={item.id} role="listitem" className={`stock__row${soldOut ? ' stock__row--out' : ''}`}>
                <FoodDot type={item.foodType} />
                <span className="stock__name">
                  <strong>{item.name}</strong>
                  <small>{categoryName.get(item.categoryId) ?? ''}</small>
                </span>
                <button
                  type="button"
                  className={`stock__toggle ${soldOut ? 'stock__toggle--out' : 'stock__toggle--in'}`}
                  aria-pressed={soldOut}
                  aria-busy={working.has(item.id) || undefined}
                  aria-label={soldOut ? `Mark ${item.name} back in stock` : `Mark ${item.name} out of stock`}
                  title={canChange ? (soldOut ? 'Tap when it is back' : 'Tap when it has run out') : undefined}
                  disabled={!canChange}
                  onClick={() => void change(item)}
                >
                  {soldOut ? <Ban size={18} aria-hidden="true" /> : <Check size={18} aria-hidden="true" />}
                  {soldOut ? ' Out of stock' : ' In stock'}
                </button>
              </div>
            );
          })
        )}
      </div>
    </div>,
    document.body,
  );
}
