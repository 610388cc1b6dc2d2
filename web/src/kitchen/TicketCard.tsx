import { Bike, ShoppingBag, Utensils } from 'lucide-react';
import { memo } from 'react';
import { FoodDot } from '../ui/FoodDot';
import {
  CARD_ACTION_LABELS,
  cardAction,
  dishName,
  heldToShow,
  mergeLines,
  mergeOffLines,
  metaText,
  noticeText,
  placeText,
  releaseText,
  type AgeClass,
  type KitchenCard,
  type MergedLine,
} from './cards';
import { stepOf } from './steps';

const ORDER_TYPE_ICONS = { dine_in: Utensils, takeaway: ShoppingBag, delivery: Bike } as const;

export interface TicketCardProps {
  card: KitchenCard;
  age: AgeClass;
  minutes: number;
  canUpdate: boolean;
  /** An action of this card is on its way: its buttons send nothing more until it has come back. */
  busy: boolean;
  /** Line ids of this card with an open cancel request, joined by spaces (keeps the card memoised). */
  askedIds: string;
  onLine: (cardKey: string, line: MergedLine) => void;
  onAction: (card: KitchenCard) => void;
}

const addOns = (line: MergedLine) => (line.modifiers.length > 0 ? `+ ${line.modifiers.join(', ')}` : null);

function LineButton({
  line,
  canUpdate,
  busy,
  asked,
  onLine,
}: {
  line: MergedLine;
  canUpdate: boolean;
  busy: boolean;
  asked: boolean;
  onLine: (line: MergedLine) => void;
}) {
  const step = stepOf(line.status);
  const note = line.notes.trim();
  const extras = addOns(line);
  return (
    <button
      type="button"
      className={`kline kline--${line.status}`}
      disabled={!canUpdate || busy || line.status === 'served'}
      title={canUpdate ? 'Tap to move to the next step' : undefined}
      onClick={() => onLine(line)}
    >
      <span className="kline__qty">{line.quantity}×</span>
      <span className="kline__body">
        <span className="kline__name">
          <FoodDot type={line.foodType} />
          <span>{dishName(line)}</span>
          {line.orderedQuantity !== undefined && line.orderedQuantity > line.quantity && (
            <span className="ktag ktag--of">
              ({line.quantity} of {line.orderedQuantity})
            </span>
          )}
          {(line.heldQuantity ?? 0) > 0 && <span className="ktag ktag--held">{line.heldQuantity} on hold</span>}
        </span>
        {extras && <span className="kline__addons">{extras}</span>}
        {note && <span className="kline__note">“{note}”</span>}
        {asked && <span className="ktag ktag--asked">Cancel asked</span>}
      </span>
      <span className="kline__status">{step?.lineLabel ?? line.status}</span>
    </button>
  );
}

/** One kitchen ticket card; memoised so a clock tick or a reload redraws only what changed. */
export const TicketCard = memo(function TicketCard({ card, age, minutes, canUpdate, busy, askedIds, onLine, onAction }: TicketCardProps) {
  const head = card.head;
  const numbers = card.numbers.join(' + ');
  const TypeIcon = ORDER_TYPE_ICONS[head.orderType] ?? Utensils;
  const asked = new Set(askedIds === '' ? [] : askedIds.split(' '));
  const notice = noticeText(card);
  const release = releaseText(card);
  const lines = mergeLines(card.lines);
  const cancelled = mergeOffLines(card.cancelled);
  const held = heldToShow(card);
  const action = canUpdate ? cardAction(card) : null;
  const byName = !head.tableName && !head.platformRef && !!head.customerName;

  return (
    <article className={`kcard kcard--${age}`} aria-label={`Ticket ${numbers}`} aria-busy={busy || undefined}>
      <header className="kcard__head">
        <span className="kcard__who">
          <span className="kcard__number">#{numbers}</span>
          <span className={byName ? 'kcard__place kcard__place--name' : 'kcard__place'}>
            <TypeIcon size={16} aria-hidden="true" />
            <span>{placeText(head)}</span>
          </span>
        </span>
        <span className="kcard__age">{minutes} min</span>
      </header>
      <p className="kcard__meta">{metaText(head)}</p>
      {notice && <p className={`kcard__notice kcard__notice--${card.held.length === 0 ? 'cancel' : 'hold'}`}>{notice}</p>}
      {release && <p className="kcard__release">{release}</p>}
      {lines.length > 0 && (
        <div className="kcard__lines">
          {lines.map((line) => (
            <LineButton
              key={line.ids[0]}
              line={line}
              canUpdate={canUpdate}
              busy={busy}
              asked={line.ids.some((id) => asked.has(id))}
              onLine={(picked) => onLine(card.key, picked)}
            />
          ))}
        </div>
      )}
      {cancelled.length > 0 && (
        <div className="kcard__off kcard__off--cancelled">
          <p className="kcard__off-title">Cancelled · do not make</p>
          {cancelled.map((line) => (
            <p key={line.ids[0]} className="kcard__off-line">
              <s>
                {line.quantity}× {dishName(line)}
                {addOns(line) && <span className="kline__addons"> {addOns(line)}</span>}
              </s>
            </p>
          ))}
        </div>
      )}
      {held.length > 0 && (
        <div className="kcard__off kcard__off--held">
          <p className="kcard__off-title">On hold · do not make yet</p>
          {held.map((line) => (
            <p key={line.ids[0]} className="kcard__off-line">
              {line.quantity}× {dishName(line)}
              {addOns(line) && <span className="kline__addons"> {addOns(line)}</span>}
              {line.notes.trim() && <span className="kline__note"> “{line.notes.trim()}”</span>}
            </p>
          ))}
        </div>
      )}
      {action && (
        <footer className="kcard__foot">
          <button type="button" className={`kcard__action kcard__action--${action}`} disabled={busy} onClick={() => onAction(card)}>
            {CARD_ACTION_LABELS[action]}
          </button>
        </footer>
      )}
    </article>
  );
});
