import { metaPieces, nameParts, pillText, type CardState } from './cardState';
import { KitchenSteps } from './KitchenSteps';
import { useFittedLine } from './lineFit';
import './tables.css';

export interface TableCardProps {
  name: string;
  state: CardState;
  picked?: boolean;
  disabled?: boolean;
  amount?: string;
  meta?: string;
  /** 0 to 4: draws the kitchen's step bar. */
  step?: number;
  count?: number;
  /** The pill's text in place of the state's (or the kitchen step's) label. */
  label?: string;
  ariaLabel?: string;
  onClick?: () => void;
}

/** One table, box or order as a coloured tile: state by colour, kitchen progress by its bar. */
export function TableCard({ name, state, picked = false, disabled = false, amount, meta, step, count = 0, label, ariaLabel, onClick }: TableCardProps) {
  const line = [amount, meta].filter(Boolean).join(' ');
  const { words, number } = nameParts(name);
  const lineRef = useFittedLine(line);
  return (
    <button
      type="button"
      className={`tcard tcard--${state}${picked ? ' tcard--picked' : ''}`}
      aria-pressed={picked ? true : undefined}
      aria-label={ariaLabel}
      disabled={disabled}
      onClick={onClick}
    >
      <span className="tcard__dot" aria-hidden="true" />
      <span className="tcard__name">
        {number ? (
          <>
            <span className="tcard__name-words">{words}</span> <span className="tcard__name-number">{number}</span>
          </>
        ) : (
          name
        )}
      </span>
      {line && (
        <span className="tcard__line" title={line} ref={lineRef}>
          {amount && <b className="tcard__amount">{amount}</b>}
          {meta && <Meta text={meta} />}
        </span>
      )}
      {step !== undefined && <KitchenSteps step={step} />}
      <span className="tcard__foot">
        <span className="tcard__pill">
          <span className="tcard__pill-dot" aria-hidden="true" />
          <span className="tcard__pill-text">{pillText(state, step, label)}</span>
        </span>
        {count > 0 && (
          <span className="tcard__count" title={`${count} items`}>
            {count}
          </span>
        )}
      </span>
    </button>
  );
}

/**
 * The card's line after the amount: names and words give way, the order
 * number and times stay whole, and the last part may move to a line of its own.
 */
function Meta({ text }: { text: string }) {
  const { pieces, end } = metaPieces(text);
  return (
    <span className="tcard__meta">
      {pieces.map((piece, i) => (
        <span key={i} className={piece.whole ? 'tcard__meta-keep' : 'tcard__meta-give'}>
          {piece.text}
        </span>
      ))}
      {end !== null && (
        <span className="tcard__meta-end">
          <span className="tcard__meta-mark"> · </span>
          {end}
        </span>
      )}
    </span>
  );
}
