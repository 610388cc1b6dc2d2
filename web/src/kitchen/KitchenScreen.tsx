import { ChefHat } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import type { KitchenCancelRequest, KitchenStatus } from '../api/contract';
import { useSession } from '../api/session';
import { useClock } from '../ui/dates';
import { ageClass, cardAction, minutesSince, shownCards, stepCounts, type KitchenCard, type MergedLine } from './cards';
import { KitchenBar } from './KitchenBar';
import { moveLineOnce, moveTicketOnce, resolveOnce } from './kitchenApi';
import { CancelRequests } from './CancelRequests';
import { MenuStockPanel } from '../menu/MenuStockPanel';
import { BackToNormalButton, useFullScreen } from '../cashier/fullScreen';
import { nextStatus } from './steps';
import { StepsRow } from './StepsRow';
import { TicketCard } from './TicketCard';
import { QrsWaitingSlot } from '../owed/QrsWaitingSlot';
import { displaySections, outOfStockCount, useKitchenData } from './useKitchenData';
import './kitchen.css';

const timeOfDay = (now: Date) => now.toLocaleTimeString('en-IN', { hour: '2-digit', minute: '2-digit' });

const RESOLVE_NOTES = { accept: 'Stopped by the kitchen', reject: 'Already made' } as const;

export interface KitchenScreenProps {
  onExit: () => void;
}

/** The Kitchen PC's display: ticket cards moved through the kitchen's steps. */
export function KitchenScreen({ onExit }: KitchenScreenProps) {
  const session = useSession();
  const canUpdate = session.can('kitchen.update');
  const canChangeStock = canUpdate || session.can('menu.manage');
  const now = useClock();
  const { full, enter, leave } = useFullScreen();
  const [section, setSection] = useState<string | null>(null);
  const [step, setStep] = useState<KitchenStatus | null>(null);
  const [recall, setRecall] = useState(false);
  const [stockOpen, setStockOpen] = useState(false);
  const data = useKitchenData(section);
  const { runAction } = data;

  const sections = useMemo(() => displaySections(data.menu), [data.menu]);
  const { cards } = data;
  const counts = useMemo(() => stepCounts(cards), [cards]);
  const shown = useMemo(() => shownCards(cards, recall, step), [cards, recall, step]);
  const askedByCard = useMemo(() => {
    const asked = new Set(data.requests.map((r) => r.lineId));
    return new Map(cards.map((card) => [card.key, card.lines.filter((l) => asked.has(l.id)).map((l) => l.id).join(' ')]));
  }, [cards, data.requests]);

  const onLine = useCallback(
    (cardKey: string, line: MergedLine) => {
      const next = nextStatus(line.status);
      if (next) void runAction(cardKey, line.ids.map((id) => () => moveLineOnce(id, next)));
    },
    [runAction],
  );

  const onCardAction = useCallback(
    (card: KitchenCard) => {
      const action = cardAction(card);
      if (action === 'start') {
        const sent = card.lines.filter((l) => l.status === 'sent');
        void runAction(card.key, sent.map((l) => () => moveLineOnce(l.id, 'preparing')));
      } else if (action) {
        void runAction(card.key, card.tickets.map((t) => () => moveTicketOnce(t.id, { status: action, section })));
      }
    },
    [runAction, section],
  );

  const onResolve = useCallback(
    (request: KitchenCancelRequest, decision: 'accept' | 'reject') => {
      void runAction(`cancel:${request.id}`, [() => resolveOnce(request, { decision, note: RESOLVE_NOTES[decision] })]);
    },
    [runAction],
  );

  return (
    <div className="kitchen">
      {full ? (
        <BackToNormalButton onClick={leave} />
      ) : (
        <KitchenBar
          sections={sections}
          section={section}
          onSection={setSection}
          counts={counts}
          recall={recall}
          onRecall={() => setRecall((on) => !on)}
          time={timeOfDay(now)}
          userName={session.user.fullName}
          onExit={onExit}
          onSignOut={session.signOut}
          onFullScreen={enter}
        />
      )}
      <StepsRow step={step} onStep={setStep} counts={counts} outOfStock={outOfStockCount(data.menu)} onStock={() => setStockOpen(true)} />
      {data.error && (
        <p className="kitchen__error" role="alert">
          {data.error}
        </p>
      )}
      <QrsWaitingSlot who={session.user.fullName} className="kitchen__owed" />
      <div className="kitchen__body" data-vkb-clear="">
        <CancelRequests
          requests={data.requests}
          stale={data.requestsStale}
          now={now}
          canUpdate={canUpdate}
          busy={(id) => data.busy.has(`cancel:${id}`)}
          onResolve={onResolve}
        />
        {shown.length === 0 ? (
          <div className="kitchen__empty">
            <ChefHat size={72} aria-hidden="true" />
            <p>No tickets. New orders appear here as soon as they are sent.</p>
          </div>
        ) : (
          <div className="kitchen__grid">
            {shown.map((card) => (
              <TicketCard
                key={card.key}
                card={card}
                age={ageClass(card, now)}
                minutes={minutesSince(card.head.createdAt, now)}
                canUpdate={canUpdate}
                busy={data.busy.has(card.key)}
                askedIds={askedByCard.get(card.key) ?? ''}
                onLine={onLine}
                onAction={onCardAction}
              />
            ))}
          </div>
        )}
      </div>
      {stockOpen && (
        <MenuStockPanel
          menu={data.menu}
          sections={sections}
          initialSection={section}
          canChange={canChangeStock}
          onChanged={data.setMenu}
          onClose={() => setStockOpen(false)}
        />
      )}
    </div>
  );
}
