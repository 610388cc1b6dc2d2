import { useState } from 'react';
import { Check } from 'lucide-react';
import type { Menu, MenuItem } from '../api/contract/menu';
import type { LineRequest } from '../api/contract/orders';
import { useSession } from '../api/session';
import { activeVariants, hasNoPrice, itemPrice } from '../menu/prices';
import { formatMoney, minorToPlain } from '../ui/money';
import { ChangeDialogFrame } from './ChangeDialogFrame';
import { CustomizationPicker, type QuickNote } from './CustomizationPicker';
import { DishHeading, Stepper } from './DishHeading';
import {
  canAddOptions,
  chosenAddOns,
  groupHint,
  optionsLine,
  optionsPrice,
  searchAddOns,
  stillToChoose,
  toggleAddOn,
  type AddOnGroup,
} from './itemOptions';
import { QuantityBox } from './QuantityBox';

const MAX_QUANTITY = 999;

/** Size, add-ons, rate, quantity and note of an item before it goes on an order. */
export function ItemOptionsDialog({
  item,
  menu,
  busy,
  channel = null,
  priceTypeId = null,
  customizations = [],
  onClose,
  onAdd,
}: {
  item: MenuItem;
  menu: Menu;
  busy: boolean;
  channel?: string | null;
  priceTypeId?: string | null;
  customizations?: QuickNote[];
  onClose: () => void;
  onAdd: (line: LineRequest) => void;
}) {
  const { can } = useSession();
  const sizes = activeVariants(item);
  const groups: AddOnGroup[] = menu.modifierGroups.filter((g) => item.modifierGroupIds.includes(g.id));
  const strict = menu.hideUnpriced ?? false;

  const [sizeId, setSizeId] = useState<string | null>(sizes[0]?.id ?? null);
  const [chosen, setChosen] = useState<string[]>([]);
  const [quantity, setQuantity] = useState(1);
  const [note, setNote] = useState('');
  const [openText, setOpenText] = useState('');
  const [editorOpen, setEditorOpen] = useState(false);
  const [ownText, setOwnText] = useState('');

  const size = sizes.find((v) => v.id === sizeId) ?? null;
  const askPrice = hasNoPrice(item, size, channel, priceTypeId, strict);
  const menuRate = askPrice ? 0 : (itemPrice(item, size, channel, priceTypeId, strict) ?? 0);
  const addOns = chosenAddOns(groups, chosen);
  const price = optionsPrice({ askPrice, menuRate, openText, editorOpen, ownText, addOns });
  const missing = stillToChoose(groups, chosen);
  const enabled = canAddOptions({
    hasSizes: item.variants.length > 0,
    sizeChosen: size !== null,
    stillToChoose: missing.length,
    price,
    askPrice,
    editorOpen,
    busy,
  });
  const canChangePrice = can('orders.change_price') && !askPrice;

  const add = () => {
    if (enabled) onAdd(optionsLine(item.id, size?.id ?? null, chosen, quantity, note, price));
  };

  const blocks = (search: string) =>
    searchAddOns(groups, search).map((g) => (
      <fieldset key={g.id} className="addon-group">
        <legend>
          {g.name} <span className="muted">{groupHint(g)}</span>
        </legend>
        <div className="choice-grid choice-grid--3">
          {g.modifiers.map((m) => {
            const on = chosen.includes(m.id);
            return (
              <label key={m.id} className={on ? 'choice-tile choice-tile--on' : 'choice-tile'}>
                <input
                  className="visually-hidden"
                  type={g.maxSelect === 1 ? 'radio' : 'checkbox'}
                  name={`addon-${g.id}`}
                  checked={on}
                  disabled={busy}
                  onChange={() => setChosen((c) => toggleAddOn(c, groups.find((x) => x.id === g.id)!, m.id))}
                />
                <span className="choice-tile__name">{m.name}</span>
                <span className="choice-tile__sub">{m.priceMinor > 0 ? `+${formatMoney(m.priceMinor)}` : 'No extra charge'}</span>
                <span className="choice-tile__check" aria-hidden="true">
                  {on && <Check size={14} />}
                </span>
              </label>
            );
          })}
        </div>
      </fieldset>
    ));

  const side =
    customizations.length > 0 || groups.length > 0 ? (
      <CustomizationPicker
        customizations={customizations}
        note={note}
        onNote={setNote}
        onClose={onClose}
        disabled={busy}
        blocks={groups.length > 0 ? blocks : undefined}
      />
    ) : undefined;

  const heading = (
    <DishHeading
      imageId={item.imageId}
      name={size ? `${item.name} (${size.name})` : item.name}
      foodType={item.foodType}
      price={askPrice && !price.acceptable ? 'Ask price' : formatMoney(price.unitPrice)}
      onPrice={
        canChangePrice
          ? () => {
              setOwnText(minorToPlain(menuRate));
              setEditorOpen((open) => !open);
            }
          : undefined
      }
      customRate={price.customPriceMinor !== null}
    >
      {item.description && <p className="dish-heading__desc">{item.description}</p>}
    </DishHeading>
  );

  return (
    <ChangeDialogFrame title={item.name} heading={heading} onClose={onClose} side={side}>
      <form
        className="options-form"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        {sizes.length > 0 && (
          <fieldset className="options-section">
            <legend>Size</legend>
            <div className="choice-grid choice-grid--2">
              {sizes.map((v) => {
                const on = v.id === sizeId;
                const vPrice = itemPrice(item, v, channel, priceTypeId, strict);
                return (
                  <label key={v.id} className={on ? 'choice-tile choice-tile--on' : 'choice-tile'}>
                    <input className="visually-hidden" type="radio" name="size" checked={on} onChange={() => setSizeId(v.id)} />
                    <span className="choice-tile__name">{v.name}</span>
                    <span className="choice-tile__sub">{vPrice === null ? 'Ask price' : formatMoney(vPrice)}</span>
                    <span className="choice-tile__check" aria-hidden="true">
                      {on && <Check size={14} />}
                    </span>
                  </label>
                );
              })}
            </div>
          </fieldset>
        )}
        {groups.length > 0 && missing.length === 0 && addOns.length > 0 && (
          <p className="muted options-with">With {addOns.map((m) => m.name).join(', ')}</p>
        )}
        {askPrice && (
          <div className="options-section">
            <label htmlFor="options-open-price">Rate for one (₹)</label>
            <input
              id="options-open-price"
              inputMode="decimal"
              aria-label="Rate for one"
              placeholder="e.g. 180"
              autoFocus={sizes.length === 0}
              value={openText}
              onChange={(e) => setOpenText(e.target.value)}
            />
            <p className="hint">No price is set for this kind of order. Type the rate: it is used for this one only.</p>
          </div>
        )}
        {editorOpen && !askPrice && (
          <div className="options-section" role="group" aria-label="Custom rate">
            <label htmlFor="options-own-rate">Your rate for one (₹)</label>
            <div className="rate-row">
              <input
                id="options-own-rate"
                inputMode="decimal"
                aria-label="Your rate for one"
                autoFocus
                value={ownText}
                onChange={(e) => setOwnText(e.target.value)}
              />
              <button
                type="button"
                className="secondary"
                title="Use the menu's own rate"
                onClick={() => {
                  setEditorOpen(false);
                  setOwnText('');
                }}
              >
                Menu rate
              </button>
            </div>
            <p className="hint">
              Menu rate {formatMoney(menuRate)}. The rate you type is used for this dish on this order only; add-ons keep their prices.
            </p>
          </div>
        )}
        <div className="options-section options-qty">
          <span className="options-label">Quantity</span>
          <Stepper
            less="Less"
            more="More"
            lessDisabled={quantity <= 1}
            moreDisabled={quantity >= MAX_QUANTITY}
            onLess={() => setQuantity((q) => Math.max(1, q - 1))}
            onMore={() => setQuantity((q) => Math.min(MAX_QUANTITY, q + 1))}
          >
            <QuantityBox value={quantity} min={1} max={MAX_QUANTITY} label="Quantity" onChange={setQuantity} />
          </Stepper>
        </div>
        <div className="options-section">
          <label htmlFor="options-note">Note (optional)</label>
          <input
            id="options-note"
            aria-label="Notes for the kitchen"
            maxLength={200}
            placeholder="e.g. less spicy"
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </div>
        {missing.length > 0 && <p className="still-to-choose">Still to choose: {missing.map((g) => g.name).join(', ')}</p>}
        <div className="change-foot">
          <button type="button" className="change-foot__cancel" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="change-foot__ok" disabled={!enabled}>
            Add {quantity} · {formatMoney(price.unitPrice * quantity)}
          </button>
        </div>
      </form>
    </ChangeDialogFrame>
  );
}
