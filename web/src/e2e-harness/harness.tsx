/**
 * Test page for the browser tests (built only in the "e2e" mode): mounts the
 * foundation's pieces against the relay so their behaviour can be watched
 * from outside. Query: ?signin=user:password or ?token=<session token>,
 * ?dialog=1|tall, ?keyboard=1 (also beside ?screen=order), ?screen=order|tables|bills|outside.
 */
import { lazy, Suspense, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { apiObject, errorText, setSessionToken } from '../api/client';
import { API_BASE, HEALTH_INTERVAL_MS } from '../api/constants';
import { useEvents, type ServerEvent } from '../api/events';
import { useHealth } from '../api/health';
import { ApprovalBox, emptyApproval } from '../api/approvals';
import type { SignInAnswer, StaffUser } from '../api/session';
import { OnScreenKeyboard } from '../keyboard/OnScreenKeyboard';
import { installPageStart } from '../pageStart';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { FoodDot } from '../ui/FoodDot';
import { Logo, Wordmark } from '../ui/Logo';
import { MenuImage } from '../ui/MenuImage';
import { RestaurantLogo } from '../ui/RestaurantLogo';
import { formatMoney } from '../ui/money';
import { ScreenErrorBoundary } from '../ui/ScreenErrorBoundary';
import { KeyboardProbe } from './KeyboardProbe';
import './harness.css';

declare global {
  interface Window {
    __events: (ServerEvent & { at: number })[];
    __health: { state: string; detail: string; at: number }[];
  }
}
window.__events = [];
const exposeToken = (token: string) => {
  (window as unknown as { __token: string }).__token = token;
};
window.__health = [];

function EventsProbe() {
  const [count, setCount] = useState(0);
  useEvents((event) => {
    window.__events.push({ ...event, at: Date.now() });
    setCount((n) => n + 1);
  });
  return <p data-testid="events">events: {count}</p>;
}

function HealthProbe() {
  const health = useHealth(API_BASE, HEALTH_INTERVAL_MS);
  const detail = health.state === 'connected' ? health.serverVersion : health.state === 'disconnected' ? health.reason : '';
  useEffect(() => {
    const last = window.__health[window.__health.length - 1];
    if (!last || last.state !== health.state || last.detail !== detail) {
      window.__health.push({ state: health.state, detail, at: Date.now() });
    }
  }, [health.state, detail]);
  return (
    <p data-testid="health" data-state={health.state}>
      {health.state} {detail}
    </p>
  );
}

function SampleDialog({ tall }: { tall: boolean }) {
  const [open, setOpen] = useState(true);
  const [approval, setApproval] = useState(emptyApproval);
  if (!open) return <button onClick={() => setOpen(true)}>Open dialog</button>;
  return (
    <Dialog title="Refund bill #1042" onClose={() => setOpen(false)}>
      <div className="sample-row">
        <RestaurantLogo size={48} />
        <MenuImage imageId="img-samosa" name="Samosa (2 pcs)" />
        <MenuImage imageId={null} name="Masala dosa" />
        <FoodDot type="veg" />
        <FoodDot type="non_veg" />
        <FoodDot type="egg" />
      </div>
      <Field id="refund-amount" label="Amount" required hint="Up to the paid amount">
        <input id="refund-amount" defaultValue={formatMoney(123456)} />
      </Field>
      <Field id="refund-reason" label="Reason" error="Tell the guest why.">
        <input id="refund-reason" />
      </Field>
      <ApprovalBox idPrefix="refund" value={approval} onChange={setApproval} />
      <p className="notice">The guest paid by UPI; the refund goes back the same way.</p>
      <p className="error-text" data-testid="error-text">
        Could not reach the payment gateway.
      </p>
      {tall && Array.from({ length: 30 }, (_, i) => <p key={i}>Line {i + 1} of a long refund note.</p>)}
      <div className="dialog__actions">
        <button type="button" className="secondary">
          Cancel
        </button>
        <button type="button" className="danger">
          Refund
        </button>
        <button type="submit">Print</button>
      </div>
    </Dialog>
  );
}

// The order screen's test host loads only when asked for (?screen=order).
const OrderHarness = lazy(() => import('./OrderHarness'));
// The tables grid, Orders page and new-order dialog (?screen=tables).
const TablesHarness = lazy(() => import('./TablesHarness'));
// The bills list, bill view and this PC's settings (?screen=bills).
const BillsHarness = lazy(() => import('./BillsHarness'));
// Outside orders: alerts, app orders, platforms, QR, reservations (?screen=outside).
const OutsideHarness = lazy(() => import('./OutsideHarness'));

function Harness() {
  const params = new URLSearchParams(location.search);
  const signin = params.get('signin');
  const dialog = params.get('dialog');
  const token = params.get('token');
  const keyboard = params.get('keyboard');
  const [signedIn, setSignedIn] = useState(() => {
    if (token) setSessionToken(token);
    return Boolean(token);
  });
  const [failure, setFailure] = useState('');
  const [started, setStarted] = useState(false);
  const [user, setUser] = useState<StaffUser | null>(null);

  if (signin && !started) {
    setStarted(true);
    const [username, password] = signin.split(':');
    apiObject<SignInAnswer>('POST', '/api/v1/auth/login', { username, password, remember: false }).then(
      (answer) => {
        setSessionToken(answer.token);
        exposeToken(answer.token);
        setUser(answer.user);
        setSignedIn(true);
      },
      (error) => setFailure(errorText(error)),
    );
  }

  if (params.get('screen') === 'bills') {
    if (failure) return <p data-testid="failure">{failure}</p>;
    if (!user) return <p>Signing in…</p>;
    return (
      <Suspense fallback={<p>Loading…</p>}>
        <BillsHarness user={user} />
      </Suspense>
    );
  }

  if (params.get('screen') === 'tables') {
    if (failure) return <p data-testid="failure">{failure}</p>;
    if (!user) return <p>Signing in…</p>;
    return (
      <Suspense fallback={<p>Loading…</p>}>
        <TablesHarness user={user} />
      </Suspense>
    );
  }

  if (params.get('screen') === 'outside') {
    if (failure) return <p data-testid="failure">{failure}</p>;
    if (!user) return <p>Signing in…</p>;
    return (
      <Suspense fallback={<p>Loading…</p>}>
        <OutsideHarness user={user} />
      </Suspense>
    );
  }

  if (params.get('screen') === 'order') {
    if (failure) return <p data-testid="failure">{failure}</p>;
    if (!user) return <p>Signing in…</p>;
    return (
      <>
        <Suspense fallback={<p>Loading…</p>}>
          <OrderHarness user={user} />
        </Suspense>
        {keyboard && <OnScreenKeyboard />}
      </>
    );
  }

  return (
    <main className="harness">
      <header>
        <Logo size={40} tile /> <Wordmark />
      </header>
      <HealthProbe />
      {signedIn && <EventsProbe />}
      {failure && <p data-testid="failure">{failure}</p>}
      <p>
        <button type="button">Primary</button> <button type="button" className="secondary">Secondary</button>{' '}
        <button type="button" className="danger">Danger</button>
      </p>
      {dialog && <SampleDialog tall={dialog === 'tall'} />}
      {keyboard && <KeyboardProbe />}
      {keyboard && <OnScreenKeyboard />}
    </main>
  );
}

installPageStart();
createRoot(document.getElementById('root')!).render(
  <ScreenErrorBoundary>
    <Harness />
  </ScreenErrorBoundary>,
);
