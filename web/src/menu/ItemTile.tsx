import { memo, type CSSProperties } from 'react';
import type { MenuItem } from '../api/contract/menu';
import { FoodDot } from '../ui/FoodDot';
import { MenuImage } from '../ui/MenuImage';
import { FitText } from './FitText';

const CHIP_COLORS: Record<string, string> = { veg: '#15803d', non_veg: '#b91c1c', egg: '#a16207' };

/** One menu item on the grid; it redraws only when its own inputs change. */
export const ItemTile = memo(function ItemTile({
  item,
  price,
  color,
  disabled,
  count,
  onTap,
}: {
  item: MenuItem;
  price: string;
  color: string | null;
  disabled: boolean;
  count: number;
  onTap: (item: MenuItem) => void;
}) {
  const tint = color || '#4338ca';
  const style = { '--tile-color': tint, '--chip-color': CHIP_COLORS[item.foodType] ?? tint } as CSSProperties;
  return (
    <button
      type="button"
      className={item.isAvailable ? 'item-tile' : 'item-tile item-tile--out'}
      style={style}
      title={item.name}
      data-food={item.foodType}
      disabled={disabled}
      onClick={() => onTap(item)}
    >
      <span className="item-tile__photo">
        <span className="item-tile__img-wrap" aria-hidden="true">
          <MenuImage imageId={item.imageId} name={item.name} className="item-tile__img" />
        </span>
        <span className="item-tile__marks">
          <span className="item-tile__dot">
            <FoodDot type={item.foodType} />
          </span>
          <FitText className="item-tile__price" text={price} min={8} />
        </span>
      </span>
      {count > 0 && (
        <span className="item-tile__count" aria-label={`${count} on the order`}>
          ×{count}
        </span>
      )}
      <FitText className="item-tile__name" text={item.name} />
    </button>
  );
});
