import { memo, useCallback, useLayoutEffect, useRef } from 'react';
import { Trash2 } from 'lucide-react';
import type { OrderLine } from '../api/contract/orders';
import { newRequestId } from '../api/requestId';
import { FoodDot } from '../ui/FoodDot';
import { formatMoney } from '../ui/money';
import { addLines, changeUnsentQuantity } from './api';
import { dishAllWaiting, dishAmount, dishLines, dishName, dishQuantity, dishStateText, repeatLine, type Dish } from './lines';
import { ASK_AGAIN, showsDishUnits } from './lostWrites';
import type { OrderWorkspace } from './useOrderWorkspace';

/** The dish rows of the "Order/KOT" body, with their quantity buttons. */
export function DishRows({ ws, emptyHint }: { ws: OrderWorkspace; emptyHint: string }) {
  // The rows get handlers that stay the same while the order changes, so a
  // row redraws only when its own lines do; the handlers read the newest workspace.
  const latest = useRef(ws);
  useLayoutEffect(() => {
    latest.current = ws;
  });
  const onOpen = useCallback((line: OrderLine) => latest.current.setChanging(line), []);
  const onLower = useCallback((dish: Dish, to: number) => {
    const w = latest.current;
    if (w.busy) return;
    // "−" and remove write at once only while nothing of the dish reached the kitchen or is held.
    if (dishAllWaiting(dish)) void w.act((o) => changeUnsentQuantity(o, dish.head.id, newRequestId(), to), showsDishUnits(dish.head, to));
    else w.setChanging(dish.head);
  }, []);
  const onMore = useCallback((dish: Dish) => {
    const w = latest.current;
    const line = repeatLine(dish.head);
    // One request id for the press: asking again after a lost answer must not add twice.
    const requestId = newRequestId();
    if (!w.busy) void w.act((o) => addLines(o, requestId, [line]), ASK_AGAIN);
  }, []);

  return (
    <>
      {ws.dishes.length === 0 ? (
        <div className="panel-empty">
          <strong>No items added</strong>
          <span>{emptyHint}</span>
        </div>
      ) : (
        <ul className="dish-list">
          {ws.dishes.map((dish) => (
            <DishRow key={dish.head.id} dish={dish} canStage={ws.canStage} onOpen={onOpen} onLower={onLower} onMore={onMore} />
          ))}
        </ul>
      )}
      {ws.cancelledLines.length > 0 && (
        <details className="cancelled-lines">
          <summary>{ws.cancelledLines.length} cancelled</summary>
          <ul>
            {ws.cancelledLines.map((l) => (
              <li key={l.id}>
                {l.quantity} × {l.itemName} — {l.cancelReason}
              </li>
            ))}
          </ul>
        </details>
      )}
    </>
  );
}

interface RowProps {
  dish: Dish;
  canStage: boolean;
  onOpen: (line: OrderLine) => void;
  onLower: (dish: Dish, to: number) => void;
  onMore: (dish: Dish) => void;
}

// Every answer brings new line records; a row compares what it shows.
const lineShown = (l: OrderLine) =>
  [l.id, l.quantity, l.status, l.held, l.lineTotalMinor, l.unitPriceMinor, l.pendingCancel ?? 0, l.notes, l.itemName, l.variantName, l.foodType, l.modifiers.map((m) => m.id).join(',')].join('|');
const sameDish = (a: Dish, b: Dish) => {
  const x = dishLines(a);
  const y = dishLines(b);
  return x.length === y.length && x.every((l, i) => l === y[i] || lineShown(l) === lineShown(y[i]));
};

const DishRow = memo(
  function DishRow({ dish, canStage, onOpen, onLower, onMore }: RowProps) {
    const { head } = dish;
    const quantity = dishQuantity(dish);
    const amount = formatMoney(dishAmount(dish));
    const name = dishName(head);
    const state = dishStateText(dish);

    if (!canStage) {
      return (
        <li className="dish-row">
          <span className="dish-row__name">
            <FoodDot type={head.foodType} />
            <span>
              <span className="dish-row__title">{name}</span>
              <span className="dish-row__state">{state}</span>
            </span>
          </span>
          <span className="dish-row__qty">{quantity}</span>
          <span className="dish-row__amount">{amount}</span>
          <span />
        </li>
      );
    }
    return (
      <li className="dish-row">
        <span className="dish-row__name">
          <FoodDot type={head.foodType} />
          <span>
            <button
              type="button"
              className="dish-row__title dish-row__open"
              aria-label={`Change ${head.itemName}`}
              title="Where it stands: send or hold it, change it or cancel it"
              onClick={() => onOpen(head)}
            >
              {name}
            </button>
            {head.modifiers.length > 0 && <span className="dish-row__mods">{head.modifiers.map((m) => m.name).join(', ')}</span>}
            {head.notes && <span className="dish-row__note">“{head.notes}”</span>}
            <span className="dish-row__state">{state}</span>
          </span>
        </span>
        <span className="dish-row__qty dish-row__qty--edit">
          <button type="button" className="qty-btn" aria-label={`Decrease ${head.itemName}`} onClick={() => onLower(dish, quantity - 1)}>
            −
          </button>
          <span>{quantity}</span>
          <button type="button" className="qty-btn" aria-label={`Increase ${head.itemName}`} onClick={() => onMore(dish)}>
            +
          </button>
        </span>
        <span className="dish-row__amount">{amount}</span>
        <button type="button" className="dish-row__remove" aria-label={`Remove ${head.itemName}`} title="Take it off the order" onClick={() => onLower(dish, 0)}>
          <Trash2 size={15} aria-hidden="true" />
        </button>
      </li>
    );
  },
  (a, b) => a.canStage === b.canStage && sameDish(a.dish, b.dish),
);
