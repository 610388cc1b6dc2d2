import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { ChevronLeft, ChevronRight, type LucideIcon } from 'lucide-react';
import './segmented.css';

export interface SegmentedTile {
  /** The empty id stands for "all". */
  id: string;
  label: string;
  icon?: LucideIcon;
  color?: string;
  title?: string;
  disabled?: boolean;
  /** A small badge in the tile's corner (strip look only). */
  count?: number;
}

/** A row of tiles: toggle buttons or tabs; it scrolls sideways with arrows when it overflows. */
export function SegmentedTiles({
  tiles,
  selected,
  onSelect,
  label,
  kind = 'buttons',
  fill = false,
  strip = false,
}: {
  tiles: SegmentedTile[];
  selected: string;
  onSelect: (id: string) => void;
  label: string;
  kind?: 'buttons' | 'tabs';
  fill?: boolean;
  /** Bigger tiles with the icon over the name and a count badge. */
  strip?: boolean;
}) {
  const rowRef = useRef<HTMLDivElement>(null);
  const [ends, setEnds] = useState({ left: false, right: false });

  const measure = useCallback(() => {
    const row = rowRef.current;
    if (!row || fill) return;
    const left = row.scrollLeft > 4;
    const right = row.scrollWidth - row.clientWidth - row.scrollLeft > 4;
    setEnds((old) => (old.left === left && old.right === right ? old : { left, right }));
  }, [fill]);

  useLayoutEffect(() => {
    measure();
  }, [measure, tiles.length]);

  useEffect(() => {
    const row = rowRef.current;
    if (!row || fill || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(row);
    return () => observer.disconnect();
  }, [measure, fill]);

  useEffect(() => {
    const row = rowRef.current;
    const tile = row?.querySelector<HTMLElement>('[data-selected="true"]');
    tile?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [selected]);

  const scrollBy = (direction: 1 | -1) => {
    const row = rowRef.current;
    if (row) row.scrollBy({ left: direction * Math.max(160, row.clientWidth * 0.75), behavior: 'smooth' });
  };
  const overflow = ends.left || ends.right;
  const lower = label.toLowerCase();

  return (
    <div className={`seg${fill ? ' seg--fill' : ''}${strip ? ' seg--strip' : ''}`}>
      {overflow && (
        <button type="button" className="seg__arrow" aria-label={`Scroll ${lower} left`} disabled={!ends.left} onClick={() => scrollBy(-1)}>
          <ChevronLeft size={16} aria-hidden="true" />
        </button>
      )}
      <div
        ref={rowRef}
        className="seg__row"
        role={kind === 'tabs' ? 'tablist' : 'group'}
        aria-label={label}
        onScroll={measure}
      >
        {tiles.map((tile) => {
          const on = tile.id === selected;
          const Icon = tile.icon;
          const style = tile.color ? ({ '--seg-color': tile.color } as CSSProperties) : undefined;
          return (
            <button
              key={tile.id}
              type="button"
              className={`seg__tile${on ? ' seg__tile--on' : ''}${Icon ? ' seg__tile--icon' : ''}`}
              style={style}
              data-selected={on}
              role={kind === 'tabs' ? 'tab' : undefined}
              aria-selected={kind === 'tabs' ? on : undefined}
              aria-pressed={kind === 'tabs' ? undefined : on}
              aria-label={Icon ? tile.label : undefined}
              title={tile.title ?? (Icon ? tile.label : undefined)}
              disabled={tile.disabled}
              onClick={() => onSelect(tile.id)}
            >
              {Icon && <Icon size={strip ? 20 : 16} aria-hidden="true" />}
              <span className="seg__label">{tile.label}</span>
              {strip && tile.count !== undefined && (
                <span className="seg__count" aria-hidden="true">
                  {tile.count}
                </span>
              )}
            </button>
          );
        })}
      </div>
      {overflow && (
        <button type="button" className="seg__arrow" aria-label={`Scroll ${lower} right`} disabled={!ends.right} onClick={() => scrollBy(1)}>
          <ChevronRight size={16} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
