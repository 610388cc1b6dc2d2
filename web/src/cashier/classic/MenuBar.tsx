import { useEffect, useRef, useState } from 'react';
import { ArrowLeft, ChevronDown, LayoutGrid, Search, SlidersHorizontal, Tag, Users, X } from 'lucide-react';
import type { MenuItem } from '../../api/contract/menu';
import { useSession } from '../../api/session';
import { categoryIcon } from '../../menu/categoryIcon';
import { scanMatch } from '../../menu/filter';
import type { OrderWorkspace } from '../../orders/useOrderWorkspace';
import { FoodDot } from '../../ui/FoodDot';
import { useLayer } from '../../ui/escapeLayers';
import { TileStrip } from '../../ui/TileStrip';
import { filtersOn } from './rules';

const FOOD_TYPES = [
  { id: '', label: 'All' },
  { id: 'veg', label: 'Veg' },
  { id: 'non_veg', label: 'Non-veg' },
  { id: 'egg', label: 'Egg' },
];

type BarWorkspace = Pick<
  OrderWorkspace,
  | 'order'
  | 'menu'
  | 'busy'
  | 'locked'
  | 'query'
  | 'setQuery'
  | 'category'
  | 'setCategory'
  | 'filters'
  | 'setFilters'
  | 'countByCategory'
  | 'totalCount'
  | 'rateTypes'
  | 'pickRate'
  | 'setError'
  | 'tap'
>;

/** Back to the tables, search and scan, the food filters or the order's rate, and the categories. */
export function MenuBar({ ws, onBack }: { ws: BarWorkspace; onBack: () => void }) {
  const { can } = useSession();
  const searching = ws.query !== '';
  const categories = ws.menu.categories.filter((c) => c.isActive);

  const onSearchKey = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter' || ws.locked || ws.busy) return;
    const match: MenuItem | null = scanMatch(ws.menu, ws.query);
    if (!match) return;
    e.preventDefault();
    if (!match.isAvailable) {
      ws.setError(`${match.name} is sold out.`);
      return;
    }
    ws.setQuery('');
    ws.tap(match);
  };

  return (
    <div className="menu-bar">
      <div className="menu-bar__row">
        <button type="button" className="menu-bar__tables" onClick={() => onBack()}>
          <ArrowLeft size={18} aria-hidden="true" />
          <span>Tables</span>
        </button>
        <label className="menu-search menu-bar__search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="Search menu"
            placeholder="Search item, code or scan barcode"
            value={ws.query}
            onChange={(e) => ws.setQuery(e.target.value)}
            onKeyDown={onSearchKey}
          />
          {searching && (
            <button type="button" className="menu-search__clear" aria-label="Clear search" onClick={() => ws.setQuery('')}>
              <X size={14} aria-hidden="true" />
            </button>
          )}
        </label>
        {ws.rateTypes.length > 0 ? <RateStrip ws={ws} locked={ws.locked || ws.busy || !can('orders.price_type')} /> : <Filters ws={ws} />}
      </div>
      <TileStrip
        label="Categories"
        selected={searching ? null : ws.category}
        onSelect={(id) => {
          ws.setQuery('');
          ws.setCategory(id);
        }}
        tiles={[
          { id: '', label: 'All', icon: LayoutGrid, count: ws.totalCount },
          ...categories.map((c) => ({
            id: c.id,
            label: c.name,
            icon: categoryIcon(c.name, c.icon),
            color: c.color ?? undefined,
            count: ws.countByCategory[c.id] ?? 0,
          })),
        ]}
      />
    </div>
  );
}

function RateStrip({ ws, locked }: { ws: BarWorkspace; locked: boolean }) {
  const current = ws.order?.priceTypeId ?? '';
  const tiles = [
    { id: '', label: 'Standard', icon: Tag },
    ...ws.rateTypes.map((t) => ({ id: t.id, label: t.name, icon: Users, color: t.color || undefined })),
  ].map((tile) => (locked && tile.id !== current ? { ...tile, disabled: true, title: 'The rate of this order cannot be changed now' } : tile));
  return (
    <div className="menu-bar__rates">
      <span className="menu-bar__divider" aria-hidden="true" />
      <span className="menu-bar__rate-label">Rate:</span>
      <div className="menu-bar__rate-strip">
        <TileStrip
          label="Customer type"
          fill
          selected={current}
          tiles={tiles}
          onSelect={(id) => {
            if (id !== current && !locked) ws.pickRate(id === '' ? null : id);
          }}
        />
      </div>
    </div>
  );
}

function Filters({ ws }: { ws: BarWorkspace }) {
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const on = filtersOn(ws.filters);
  useLayer(open, () => setOpen(false));

  useEffect(() => {
    if (!open) return;
    const press = (e: MouseEvent) => {
      if (!boxRef.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', press);
    return () => document.removeEventListener('mousedown', press);
  }, [open]);

  return (
    <div className="menu-filters" ref={boxRef}>
      <button type="button" className="menu-filters__button secondary" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <SlidersHorizontal size={16} aria-hidden="true" />
        <span>Filters</span>
        {on > 0 && <span className="menu-filters__badge">{on} on</span>}
        <ChevronDown size={16} aria-hidden="true" className={open ? 'menu-filters__chevron menu-filters__chevron--open' : 'menu-filters__chevron'} />
      </button>
      {open && (
        <div className="menu-filters__panel" role="region" aria-label="Filters">
          <h3>Food</h3>
          <div className="menu-filters__types" role="group" aria-label="Food type">
            {FOOD_TYPES.map((t) => (
              <button
                key={t.id}
                type="button"
                className={ws.filters.foodType === t.id ? 'menu-filters__type menu-filters__type--on' : 'menu-filters__type'}
                aria-pressed={ws.filters.foodType === t.id}
                onClick={() => ws.setFilters({ ...ws.filters, foodType: t.id })}
              >
                {t.id && (
                  <span aria-hidden="true">
                    <FoodDot type={t.id} />
                  </span>
                )}
                <span>{t.label}</span>
              </button>
            ))}
          </div>
          <label className="menu-filters__check">
            <input type="checkbox" checked={ws.filters.availableOnly} onChange={(e) => ws.setFilters({ ...ws.filters, availableOnly: e.target.checked })} />
            Hide what is sold out
          </label>
          <div className="menu-filters__foot">
            <button type="button" className="secondary" disabled={on === 0} onClick={() => ws.setFilters({ foodType: '', availableOnly: false })}>
              Clear filters
            </button>
            <button type="button" onClick={() => setOpen(false)}>
              Done
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
