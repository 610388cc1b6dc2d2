import { memo, useCallback, useLayoutEffect, useMemo, useRef, type CSSProperties, type RefObject } from 'react';
import { LayoutGrid, Search, X } from 'lucide-react';
import type { Menu, MenuCategory, MenuItem, PriceType } from '../api/contract/menu';
import type { OrderLine } from '../api/contract/orders';
import { SegmentedTiles } from '../ui/SegmentedTiles';
import { categoryIcon } from './categoryIcon';
import { scanMatch } from './filter';
import { ItemTile } from './ItemTile';
import { strictPrices, tilePriceText } from './prices';
import { useIncremental } from './useIncremental';
import './menu.css';
import type { MenuView } from './filter';

/** The part of the order workspace the browser reads and drives. */
export interface MenuBrowsingState extends MenuView {
  busy: boolean;
  category: string;
  setCategory: (id: string) => void;
  query: string;
  setQuery: (text: string) => void;
}

export interface MenuBrowserProps {
  ws: MenuBrowsingState;
  menu: Menu;
  channel: string | null;
  rate: string | null;
  rateTypes: PriceType[];
  onRate: (id: string | null) => void;
  rateLocked: boolean;
  canAdd: boolean;
  browsing: boolean;
  lines: OrderLine[];
  onTap: (item: MenuItem) => void;
  onScan: (item: MenuItem) => void;
  searchRef?: RefObject<HTMLInputElement | null>;
  categoryView?: 'icons' | 'names';
}

/** The menu page: search and scan, rate tiles, categories with counts and the item grid. */
export function MenuBrowser(props: MenuBrowserProps) {
  const { ws, menu, channel, rate, rateTypes, onRate, rateLocked, canAdd, browsing, lines, searchRef, categoryView = 'names' } = props;
  const searching = ws.query !== '';
  const strict = strictPrices(menu);

  // The tiles get one tap handler for the browser's life; it reads the newest inputs.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  const tap = useCallback((item: MenuItem) => {
    const p = latest.current;
    if (p.ws.busy) return;
    p.onTap(item);
    if (p.canAdd && p.ws.query !== '') p.ws.setQuery('');
  }, []);

  const counts = useMemo(() => {
    const byItem = new Map<string, number>();
    for (const l of lines) if (l.status !== 'cancelled') byItem.set(l.menuItemId, (byItem.get(l.menuItemId) ?? 0) + l.quantity);
    return byItem;
  }, [lines]);

  const { shown, sentinel } = useIncremental(ws.items);
  const categories = useMemo(() => menu.categories.filter((c) => c.isActive), [menu]);

  const onSearchKey = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter' || !(canAdd || browsing) || ws.busy) return;
    const match = scanMatch(menu, e.currentTarget.value);
    if (!match) return;
    e.preventDefault();
    ws.setQuery('');
    props.onScan(match);
  };

  return (
    <section className="menu-browser">
      <div className="menu-browser__top">
        <label className="menu-search" title="Search by name or code, or scan a barcode">
          <Search size={16} aria-hidden="true" />
          <input
            ref={searchRef}
            type="search"
            aria-label="Search menu"
            placeholder="Search item or code"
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
        {rateTypes.length > 0 && (
          <div className="menu-rates">
            <span className="menu-rates__label">Rate:</span>
            <SegmentedTiles
              tiles={[{ id: '', label: 'Standard' }, ...rateTypes.map((t) => ({ id: t.id, label: t.name, color: t.color || undefined }))].map(
                (tile) =>
                  rateLocked && tile.id !== (rate ?? '')
                    ? { ...tile, disabled: true, title: 'The rate of this order cannot be changed now' }
                    : tile,
              )}
              selected={rate ?? ''}
              onSelect={(id) => {
                if (id !== (rate ?? '')) onRate(id === '' ? null : id);
              }}
              label="Customer type"
              fill
            />
          </div>
        )}
      </div>
      <div className={`menu-browser__body menu-browser__body--${categoryView}`}>
        <CategoryColumn
          categories={categories}
          counts={ws.countByCategory}
          total={ws.totalCount}
          chosen={searching ? null : ws.category}
          setQuery={ws.setQuery}
          setCategory={ws.setCategory}
        />
        <div className="menu-grid">
          {shown.length === 0 && <p className="muted menu-grid__empty">No items here.</p>}
          {shown.map((item) => (
            <ItemTile
              key={item.id}
              item={item}
              price={tilePriceText(item, channel, rate, strict)}
              color={ws.colors[item.categoryId] ?? null}
              disabled={!item.isAvailable || (!canAdd && !browsing)}
              count={counts.get(item.id) ?? 0}
              onTap={tap}
            />
          ))}
          {sentinel && <div ref={sentinel} className="menu-grid__sentinel" aria-hidden="true" />}
        </div>
      </div>
    </section>
  );
}

/** The category column; it redraws only when the counts or the choice change. */
const CategoryColumn = memo(function CategoryColumn({
  categories,
  counts,
  total,
  chosen,
  setQuery,
  setCategory,
}: {
  categories: MenuCategory[];
  counts: Record<string, number>;
  total: number;
  /** The chosen category ('' for all), or null while a search is typed. */
  chosen: string | null;
  setQuery: (text: string) => void;
  setCategory: (id: string) => void;
}) {
  const pick = (id: string) => {
    setQuery('');
    setCategory(id);
  };
  return (
    <nav className="menu-cats" aria-label="Categories">
      <CategoryButton name="All Items" count={total} chosen={chosen === ''} onPick={() => pick('')} icon={LayoutGrid} />
      {categories.map((c) => (
        <CategoryButton
          key={c.id}
          name={c.name}
          count={counts[c.id] ?? 0}
          color={c.color}
          chosen={chosen === c.id}
          onPick={() => pick(c.id)}
          icon={categoryIcon(c.name, c.icon)}
        />
      ))}
    </nav>
  );
});

function CategoryButton({
  name,
  count,
  color,
  chosen,
  onPick,
  icon: Icon,
}: {
  name: string;
  count: number;
  color?: string | null;
  chosen: boolean;
  onPick: () => void;
  icon: React.ComponentType<{ size?: number; 'aria-hidden'?: boolean | 'true' }>;
}) {
  const style = color ? ({ '--cat-color': color } as CSSProperties) : undefined;
  return (
    <button
      type="button"
      className={chosen ? 'menu-cat menu-cat--on' : 'menu-cat'}
      style={style}
      aria-pressed={chosen}
      title={name}
      onClick={onPick}
    >
      <Icon size={18} aria-hidden="true" />
      <span className="menu-cat__name">{name}</span>
      <span className="menu-cat__count">{count}</span>
    </button>
  );
}
