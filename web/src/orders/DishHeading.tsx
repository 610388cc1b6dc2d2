import { Pencil } from 'lucide-react';
import type { ReactNode } from 'react';
import { MenuImage } from '../ui/MenuImage';

const FOOD_PILLS: Record<string, string> = { veg: 'Veg', non_veg: 'Non-veg', egg: 'Egg' };

/** The heading of the options and change dialogs: photo, name, food pill, rate and tags. */
export function DishHeading({
  imageId,
  name,
  foodType,
  price,
  onPrice,
  customRate,
  children,
}: {
  imageId: string | null;
  name: string;
  foodType: string;
  price: string;
  /** Given when the user may type an own rate: the price becomes a button. */
  onPrice?: () => void;
  customRate: boolean;
  children?: ReactNode;
}) {
  const food = FOOD_PILLS[foodType] ? foodType : 'veg';
  return (
    <div className="dish-heading">
      {imageId ? <MenuImage imageId={imageId} name={name} className="dish-heading__photo" /> : <span className="dish-heading__photo" />}
      <div className="dish-heading__text">
        <h2 className="dish-heading__name">{name}</h2>
        <div className="dish-heading__line">
          <span className={`food-pill food-pill--${food}`}>{FOOD_PILLS[food]}</span>
          {onPrice ? (
            <button
              type="button"
              className="dish-heading__price dish-heading__price--edit"
              aria-label="Change the rate"
              title="Click to type your own rate for this dish"
              onClick={onPrice}
            >
              {price}
              <Pencil size={12} aria-hidden="true" />
            </button>
          ) : (
            <strong className="dish-heading__price">{price}</strong>
          )}
          {customRate && <span className="custom-rate-tag">custom rate</span>}
        </div>
        {children}
      </div>
    </div>
  );
}

/** "Less" / box / "More" style stepper. */
export function Stepper({
  less,
  more,
  lessDisabled,
  moreDisabled,
  onLess,
  onMore,
  children,
}: {
  less: string;
  more: string;
  lessDisabled: boolean;
  moreDisabled: boolean;
  onLess: () => void;
  onMore: () => void;
  children: ReactNode;
}) {
  return (
    <div className="stepper">
      <button type="button" className="stepper__btn" aria-label={less} title={less} disabled={lessDisabled} onClick={onLess}>
        −
      </button>
      {children}
      <button type="button" className="stepper__btn" aria-label={more} title={more} disabled={moreDisabled} onClick={onMore}>
        +
      </button>
    </div>
  );
}
