import { useEffect, useRef, useState } from 'react';
import { ArrowLeft } from 'lucide-react';
import { ApiError, errorText } from '../api/client';
import type { MenuItem } from '../api/contract/menu';
import type { ChangePlan, ExtraMode, LineHistory, Order, OrderLine } from '../api/contract/orders';
import { answerMayBeLost, checkingText, writeOrRepeat } from '../api/lostAnswer';
import { requestFor, type KeptRequest } from '../api/requestId';
import { useSession } from '../api/session';
import { formatMoney, minorToPlain } from '../ui/money';
import * as api from './api';
import { askedUnits, changeBody, changeRequestKey, dishGroup, isChange, pickStart, planApplies, planTooltip, staying, standRows, startedText, submitLabel, unitsOf } from './changeRules';
import { ChangeDialogFrame } from './ChangeDialogFrame';
import { CustomizationPicker, type QuickNote } from './CustomizationPicker';
import { DishHeading, Stepper } from './DishHeading';
import { dishName } from './lines';
import { parseRate } from './quantity';
import { QuantityBox } from './QuantityBox';
import type { StageAction } from './useOrderWorkspace';

const MAX_QUANTITY = 999;
const PREVIEW_WAIT_MS = 120;
const STALE_CODES = new Set(['KITCHEN_CHANGED', 'ORDER_CHANGED']);
const HELD = 'The main PC holds the change.';

interface Pick {
  action: 'send' | 'hold';
  lines: OrderLine[];
  quantity: number;
}

/** Where one dish stands in the kitchen, and every change to it. */
export function ChangeItemDialog({
  order,
  line,
  onClose,
  onChanged,
  onStale,
  onStage,
  busy = false,
  notice = null,
  customizations = [],
  item = null,
}: {
  order: Order;
  line: OrderLine;
  onClose: () => void;
  onChanged: (order: Order) => void;
  onStale: () => void;
  onStage: (action: StageAction, lines: OrderLine[], quantity?: number) => void;
  busy?: boolean;
  notice?: string | null;
  customizations?: QuickNote[];
  item?: MenuItem | null;
}) {
  const { can } = useSession();
  const { dishLine, waiting, held, holdable } = dishGroup(order, line);
  const name = dishName(dishLine);

  const [history, setHistory] = useState<LineHistory | null>(null);
  // The order's version the history was read at, and why the last read failed.
  const [readAt, setReadAt] = useState<number | null>(null);
  const [readFailure, setReadFailure] = useState<string | null>(null);
  // Said while the dish's history after a change this dialog made cannot be read.
  const [heldNote, setHeldNote] = useState<string | null>(null);
  const [wanted, setWanted] = useState<number | null>(null);
  const [extra, setExtra] = useState<ExtraMode>('waiting');
  const [note, setNote] = useState(line.notes ?? '');
  const [plan, setPlan] = useState<ChangePlan | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [rateOpen, setRateOpen] = useState(false);
  const [rateText, setRateText] = useState('');
  const [reloads, setReloads] = useState(0);
  const [pick, setPick] = useState<Pick | null>(null);
  const remembered = useRef<KeptRequest | null>(null);
  const shownStaying = useRef<number | null>(null);

  const reloadHistory = () => setReloads((n) => n + 1);

  // History: the quantity follows what stays of the dish unless the user typed another.
  useEffect(() => {
    let current = true;
    const version = order.version;
    api.lineHistory(order, dishLine.id).then(
      (answer) => {
        if (!current) return;
        const previous = shownStaying.current;
        const stays = staying(answer);
        shownStaying.current = stays;
        setHistory(answer);
        setReadAt(version);
        setReadFailure(null);
        setHeldNote(null);
        setWanted((w) => (w === null || w === previous ? stays : w));
      },
      // A read that fails is never told as the change before it failing.
      (failure) => current && setReadFailure(errorText(failure)),
    );
    return () => {
      current = false;
    };
    // The order record changes identity on every answer; its version says whether it changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [order.id, order.version, dishLine.id, reloads]);

  // A stand read before the order last changed is not planned from: the main PC would refuse it as moved on.
  const fresh = readAt === order.version;
  const draft = history && wanted !== null ? { history, wanted, extra, note, lineNote: dishLine.notes ?? '' } : null;
  const changed = draft !== null && isChange(draft);

  // Preview 120 ms after the last edit; a newer edit drops the older answer.
  const previewKey = draft ? `${draft.history.current}:${JSON.stringify(changeBody(draft))}` : '';
  useEffect(() => {
    if (!draft || !changed || !fresh) return;
    let current = true;
    const timer = setTimeout(() => {
      api.previewChange(order, dishLine.id, changeBody(draft)).then(
        (answer) => {
          if (!current) return;
          setPlan(answer.plan);
          setError(null);
        },
        (failure) => {
          if (!current) return;
          setPlan(null);
          if (failure instanceof ApiError && STALE_CODES.has(failure.code)) {
            onStale();
            reloadHistory();
          }
          setError(errorText(failure));
        },
      );
    }, PREVIEW_WAIT_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [previewKey, changed, fresh, order.version]);

  const applies = draft !== null && planApplies(plan, draft);
  const canSubmit = draft !== null && applies && changed && fresh && !working;

  const commit = async () => {
    if (!draft || !canSubmit) return;
    setWorking(true);
    setError(null);
    const body = changeBody(draft);
    const { requestId } = (remembered.current = requestFor(remembered.current, changeRequestKey(draft)));
    let lost = false;
    try {
      // No answer: the same request goes once more by itself; the main PC makes the change once for it.
      const next = await writeOrRepeat(() => api.commitChange(order, dishLine.id, { requestId, ...body }), 'the change was made', undefined, () => {
        lost = true;
        setError(checkingText('the change may have been made'));
      });
      remembered.current = null;
      setError(null);
      setHeldNote(HELD);
      onChanged(next);
      // A repeat is answered as the first press was: the order as it stands now is read back.
      if (lost) await api.loadOrder(order.id).then(onChanged, () => undefined);
      setPlan(null);
      setExtra('waiting');
    } catch (failure) {
      // Only a failure without an answer keeps the id, so a retry cannot change twice.
      if (api.mainPcAnswered(failure)) remembered.current = null;
      if (failure instanceof ApiError && STALE_CODES.has(failure.code)) {
        onStale();
        reloadHistory();
      }
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  const rate = parseRate(rateText);
  const rateDiffers = rate !== null && rate !== dishLine.unitPriceMinor;
  const sendPrice = async (priceMinor: number | null) => {
    setWorking(true);
    setError(null);
    try {
      onChanged(await api.setLinePrice(order, dishLine.id, priceMinor));
      setHeldNote(HELD);
      setRateOpen(false);
    } catch (failure) {
      const stale = failure instanceof ApiError && STALE_CODES.has(failure.code);
      // Not held after a lost answer: the order as the main PC holds it now shows, beside the failure.
      if (stale || answerMayBeLost(failure)) onStale();
      if (stale) reloadHistory();
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  const takeBack = async (changeId: string) => {
    setWorking(true);
    setError(null);
    try {
      onChanged(await api.withdrawChange(order, changeId));
      setHeldNote(HELD);
    } catch (failure) {
      if (failure instanceof ApiError && failure.code === 'CHANGE_DECIDED') {
        onStale();
        reloadHistory();
      }
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  const choose = (action: 'send' | 'hold', lines: OrderLine[]) => {
    const start = pickStart(action, lines);
    if (start === null) onStage(action, lines);
    else setPick({ action, lines, quantity: start });
  };

  const label = draft ? submitLabel(draft, plan, working) : { label: working ? 'Working…' : 'Update', danger: false };
  const stays = history ? staying(history) : 0;
  const more = wanted !== null && wanted > stays ? wanted - stays : 0;
  // The main PC takes at most 999 units of a dish, those the kitchen was asked about among them.
  const maxWanted = MAX_QUANTITY - (history ? askedUnits(history) : 0);
  const stageDisabled = working || busy;
  const started = history ? startedText(history) : '';
  const pending = history?.requests.filter((r) => r.status === 'pending') ?? [];

  const readAgain = (
    <button type="button" className="secondary" onClick={reloadHistory}>
      Read again
    </button>
  );

  const heading = (
    <DishHeading
      imageId={item?.imageId ?? null}
      name={name}
      foodType={dishLine.foodType}
      price={formatMoney(dishLine.unitPriceMinor)}
      onPrice={
        can('orders.change_price')
          ? () => {
              setRateText(minorToPlain(dishLine.unitPriceMinor));
              setRateOpen((open) => !open);
            }
          : undefined
      }
      customRate={dishLine.priceByHand}
    />
  );

  const side =
    customizations.length > 0 ? (
      <CustomizationPicker customizations={customizations} note={note} onNote={setNote} onClose={onClose} disabled={working} />
    ) : undefined;

  return (
    <ChangeDialogFrame title={`Change ${name}`} heading={heading} onClose={onClose} side={side}>
      <form
        className="change-form"
        onSubmit={(e) => {
          e.preventDefault();
          void commit();
        }}
      >
        {!history ? (
          readFailure ? (
            <p className="error-text" role="alert">
              {readFailure} {readAgain}
            </p>
          ) : (
            <p className="muted">Loading…</p>
          )
        ) : (
          <>
            <section className="stand" aria-label="Where it stands">
              <h3>Where it stands</h3>
              <dl className="stand__grid">
                {standRows(history).map(([label, n]) => (
                  <div key={label} className="stand__cell">
                    <dt>{label}</dt>
                    <dd>{n}</dd>
                  </div>
                ))}
              </dl>
              {started && <p className="stand__started">{started}</p>}
              {readFailure && (
                <p className="hint" role="status">
                  {heldNote && `${heldNote} `}The dish's history could not be read now; what stands here is from before. {readAgain}
                </p>
              )}
            </section>

            {rateOpen && (
              <div className="options-section">
                <label htmlFor="change-rate">Rate for one (₹)</label>
                <div className="rate-row">
                  <input
                    id="change-rate"
                    inputMode="decimal"
                    value={rateText}
                    onChange={(e) => setRateText(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key !== 'Enter') return;
                      e.preventDefault();
                      // Enter follows "Set rate": an unchanged rate would only mark the line as typed by hand.
                      if (rateDiffers && !working) void sendPrice(rate);
                    }}
                  />
                  <button type="button" disabled={!rateDiffers || working} onClick={() => void sendPrice(rate)}>
                    Set rate
                  </button>
                  {dishLine.priceByHand && (
                    <button type="button" className="secondary" title="Put the menu's own rate back" disabled={working} onClick={() => void sendPrice(null)}>
                      Menu rate
                    </button>
                  )}
                </div>
                <p className="hint">Changes the rate of every {name} on this order. Add-ons keep their prices.</p>
              </div>
            )}

            {pending.map((r) => (
              <div key={r.id} className="kitchen-wait">
                <span>
                  Waiting for the kitchen: cancel {r.quantity} × {name} — {r.reason}
                </span>
                <button type="button" className="secondary" disabled={working} onClick={() => void takeBack(r.id)}>
                  Take back
                </button>
              </div>
            ))}

            <div className="options-section change-qty">
              {more > 0 ? (
                <div className="extra-choice" role="radiogroup" aria-label="The extra">
                  {(
                    [
                      ['waiting', ': next send'],
                      ['hold', ': keep on hold'],
                      ['send', ': send now'],
                    ] as const
                  ).map(([mode, words]) => (
                    <label key={mode} className={extra === mode ? 'extra-choice__opt extra-choice__opt--on' : 'extra-choice__opt'}>
                      <input className="visually-hidden" type="radio" name="extra" checked={extra === mode} onChange={() => setExtra(mode)} />
                      +{more}
                      {words}
                    </label>
                  ))}
                </div>
              ) : (
                <h3>Update Quantity</h3>
              )}
              <Stepper
                less="One less"
                more="One more"
                lessDisabled={(wanted ?? 0) <= 0 || working}
                moreDisabled={(wanted ?? 0) >= maxWanted || working}
                onLess={() => setWanted((w) => Math.max(0, (w ?? 0) - 1))}
                onMore={() => setWanted((w) => Math.min(maxWanted, (w ?? 0) + 1))}
              >
                <QuantityBox value={wanted ?? 0} min={0} max={maxWanted} label="Quantity" onChange={setWanted} />
              </Stepper>
            </div>

            <div className="options-section">
              <h3>Send / Hold Options</h3>
              {pick ? (
                <div className="stage-pick" role="group" aria-label={`How many to ${pick.action}`}>
                  <button type="button" className="secondary stage-pick__back" aria-label="Back to the options" title="Back" onClick={() => setPick(null)}>
                    <ArrowLeft size={16} aria-hidden="true" />
                  </button>
                  <Stepper
                    less={`One less to ${pick.action}`}
                    more={`One more to ${pick.action}`}
                    lessDisabled={pick.quantity <= 1}
                    moreDisabled={pick.quantity >= unitsOf(pick.lines)}
                    onLess={() => setPick({ ...pick, quantity: Math.max(1, pick.quantity - 1) })}
                    onMore={() => setPick({ ...pick, quantity: Math.min(unitsOf(pick.lines), pick.quantity + 1) })}
                  >
                    <QuantityBox
                      value={pick.quantity}
                      min={1}
                      max={unitsOf(pick.lines)}
                      label={`Quantity to ${pick.action}`}
                      onChange={(q) => setPick({ ...pick, quantity: q })}
                    />
                  </Stepper>
                  {pick.action === 'send' ? (
                    <button
                      type="button"
                      className="stage-pick__ok"
                      aria-label={`Send ${pick.quantity} to Kitchen`}
                      title="Send these to the kitchen now"
                      disabled={stageDisabled}
                      onClick={() => {
                        onStage('send', pick.lines, pick.quantity);
                        setPick(null);
                      }}
                    >
                      Send {pick.quantity}
                    </button>
                  ) : (
                    <button
                      type="button"
                      className="stage-pick__ok"
                      title="Hold these back"
                      disabled={stageDisabled}
                      onClick={() => {
                        onStage('hold', pick.lines, pick.quantity);
                        setPick(null);
                      }}
                    >
                      Hold {pick.quantity}
                    </button>
                  )}
                </div>
              ) : (
                <>
                  <div className="stage-options">
                    <button
                      type="button"
                      className="stage-options__send"
                      title="Send what is waiting to the kitchen now"
                      disabled={waiting.length === 0 || stageDisabled}
                      onClick={() => choose('send', waiting)}
                    >
                      Send Now
                    </button>
                    <button
                      type="button"
                      title="Keep it back: what the kitchen has not started is held and the kitchen is told"
                      disabled={holdable.length === 0 || stageDisabled}
                      onClick={() => choose('hold', holdable)}
                    >
                      Hold
                    </button>
                    <button
                      type="button"
                      title="Send what is on hold to the kitchen"
                      disabled={held.length === 0 || stageDisabled}
                      onClick={() => choose('send', held)}
                    >
                      Release Held
                    </button>
                  </div>
                  {held.length > 0 && (
                    <button
                      type="button"
                      className="stage-options__cancel"
                      title="Take what is on hold off the order and the bill"
                      disabled={stageDisabled}
                      onClick={() => onStage('cancel', held)}
                    >
                      Cancel Held
                    </button>
                  )}
                </>
              )}
            </div>

            <div className="options-section">
              <label htmlFor="change-note">Note (optional)</label>
              <input id="change-note" maxLength={200} placeholder="e.g. less spicy" value={note} onChange={(e) => setNote(e.target.value)} />
            </div>

            {(error ?? notice) && (
              <p className="error-text" role="alert">
                {error ?? notice}
              </p>
            )}
          </>
        )}
        <div className="change-foot">
          <button type="button" className="change-foot__cancel" onClick={onClose}>
            Cancel
          </button>
          <button
            type="submit"
            className={label.danger ? 'change-foot__ok change-foot__ok--danger' : 'change-foot__ok'}
            title={applies ? planTooltip(plan) || undefined : undefined}
            disabled={!canSubmit}
          >
            {label.label}
          </button>
        </div>
      </form>
    </ChangeDialogFrame>
  );
}
