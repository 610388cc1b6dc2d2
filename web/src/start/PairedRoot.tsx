import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { apiPost, sessionToken, setSessionToken, setUnauthenticatedHandler } from '../api/client';
import { API_BASE, HEALTH_INTERVAL_MS } from '../api/constants';
import { useHealth } from '../api/health';
import type { PairingView } from '../api/kesta';
import { makeSession, SessionContext, type Session, type SignInAnswer } from '../api/session';
import { cancelFirst, cancelFirstText } from '../owed/cancelFirst';
import { CANCEL_QR_PERMISSION } from '../owed/qrNotices';
import type { WatchMode } from '../owed/qrRound';
import { useQrWatch } from '../owed/useQrWatch';
import { MainPcUnreachable } from './MainPcUnreachable';
import { SignInScreen } from './SignInScreen';
import { Splash } from './Splash';
import { useSignOutAfterPayments } from '../owed/SigningOut';

const CashierControl = lazy(() => import('../cashier/CashierControl').then((m) => ({ default: m.CashierControl })));
const KitchenScreen = lazy(() => import('../kitchen/KitchenScreen').then((m) => ({ default: m.KitchenScreen })));

export const CASHIER_PERMISSIONS = ['orders.create', 'bills.settle'];

/** A user who may view the kitchen but may neither create orders nor settle bills. */
export function isKitchenOnly(session: Session): boolean {
  return !CASHIER_PERMISSIONS.some((p) => session.can(p)) && session.can('kitchen.view');
}

export interface PairedRootProps {
  status: PairingView;
  onStatus: (view: PairingView) => void;
  onForget: () => Promise<void> | void;
}

/** Everything of a paired station: health, sign-in and the signed-in screens. */
export function PairedRoot({ status, onStatus, onForget }: PairedRootProps) {
  const health = useHealth(API_BASE, HEALTH_INTERVAL_MS);
  const [answer, setAnswer] = useState<SignInAnswer | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  // What a sign-in does first, said meanwhile.
  const [first, setFirst] = useState<string | null>(null);

  const endSession = useCallback((message?: string) => {
    setFirst(null);
    setSessionToken(null);
    setAnswer(null);
    setNotice(message ?? null);
  }, []);

  useEffect(() => {
    setUnauthenticatedHandler(endSession);
    return () => {
      setUnauthenticatedHandler(null);
      // A station that is no longer paired keeps no session of the old pairing.
      setSessionToken(null);
    };
  }, [endSession]);

  const endSignedIn = useCallback(
    (told?: string) => {
      // The request reads the token before it is dropped below.
      apiPost('/api/v1/auth/logout', {}).catch(() => undefined);
      endSession(told);
    },
    [endSession],
  );
  // Payments on their way are answered in the session that sent them.
  const { signOut, finishing } = useSignOutAfterPayments(endSignedIn, answer);

  const session = useMemo(() => (answer ? makeSession(answer.user, signOut) : null), [answer, signOut]);

  const signedIn = (next: SignInAnswer) => {
    setSessionToken(next.token);
    setNotice(null);
    const firstText = cancelFirstText(next.user.permissions);
    if (!firstText) {
      setAnswer(next);
      return;
    }
    setFirst(firstText);
    void cancelFirst().then(() => {
      // A session that ended meanwhile is not opened.
      if (sessionToken() !== next.token) return;
      setFirst(null);
      setAnswer(next);
    });
  };

  // The station's record is looked after on every screen; Cashier Control does that itself.
  const kitchen = session !== null && (status.kind === 'kitchen' || isKitchenOnly(session));
  let watch: WatchMode | null = null;
  if (!session) watch = health.state === 'connected' ? 'display' : null;
  else if (kitchen) watch = session.can(CANCEL_QR_PERMISSION) ? 'cancel' : 'look';
  useQrWatch(watch);

  if (first) return <Splash text={first} />;
  if (session) {
    return (
      <SessionContext.Provider value={session}>
        {kitchen ? (
          <Suspense fallback={null}>
            <KitchenScreen onExit={signOut} />
          </Suspense>
        ) : (
          <Suspense fallback={null}>
            <CashierControl health={health} restaurantName={status.restaurantName ?? ''} onExit={signOut} />
          </Suspense>
        )}
        {finishing}
      </SessionContext.Provider>
    );
  }
  if (health.state === 'checking') return <Splash />;
  if (health.state === 'disconnected') {
    return <MainPcUnreachable status={status} reason={health.reason} onStatus={onStatus} onForget={onForget} />;
  }
  return <SignInScreen restaurantName={status.restaurantName ?? ''} notice={notice} onSignedIn={signedIn} />;
}
