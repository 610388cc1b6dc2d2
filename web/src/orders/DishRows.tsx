import { Trash2 } from 'lucide-react';
import { newRequestId } from '../api/requestId';
import { FoodDot } from '../ui/FoodDot';
import { formatMoney } from '../ui/money';
import { addLines, changeUnsentQuantity } from './api';
import {
  dishAllWaiting,
  dishAmount,
  dishName,
  dishQuantity,
  dishStateText,
  repeatLine,
  type Dish,
} from './lines';
import type { OrderWorkspace } from './useOrderWorkspace';

/** The dish rows of the "Order/KOT" body, with their quantity buttons. */
export function DishRows({ ws, emptyHint }: { ws: OrderWorkspace; emptyHint: string }) {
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
            <DishRow key={dish.head.id} ws={ws} dish={dish} />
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

function DishRow({ ws, dish }: { ws: OrderWorkspace; dish: Dish }) {
  const { head } = dish;
  const quantity = dishQuantity(dish);
  const amount = formatMoney(dishAmount(dish));
  const name = dishName(head);
  const state = dishStateText(dish);

  // "−" and remove write at once only while nothing of the dish reached the kitchen or is held.
  const lower = (to: number) => {
    if (ws.busy) return;
    if (dishAllWaiting(dish)) void ws.act((o) => changeUnsentQuantity(o, head.id, newRequestId(), to));
    else ws.setChanging(head);
  };
  const more = () => {
    if (!ws.busy) void ws.act((o) => addLines(o, newRequestId(), [repeatLine(head)]));
  };

  if (!ws.canStage) {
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
            onClick={() => ws.setChanging(head)}
          >
            {name}
          </button>
          {head.modifiers.length > 0 && <span className="dish-row__mods">{head.modifiers.map((m) => m.name).join(', ')}</span>}
          {head.notes && <span className="dish-row__note">“{head.notes}”</span>}
          <span className="dish-row__state">{state}</span>
        </span>
      </span>
      <span className="dish-row__qty dish-row__qty--edit">
        <button type="button" className="qty-btn" aria-label={`Decrease ${head.itemName}`} onClick={() => lower(quantity - 1)}>
          −
        </button>
        <span>{quantity}</span>
        <button type="button" className="qty-btn" aria-label={`Increase ${head.itemName}`} onClick={more}>
          +
        </button>
      </span>
      <span className="dish-row__amount">{amount}</span>
      <button
        type="button"
        className="dish-row__remove"
        aria-label={`Remove ${head.itemName}`}
        title="Take it off the order"
        onClick={() => lower(0)}
      >
        <Trash2 size={15} aria-hidden="true" />
      </button>
    </li>
  );
}
