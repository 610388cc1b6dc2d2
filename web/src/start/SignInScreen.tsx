import { ArrowRight, ChefHat, Eye, EyeOff, Info, Power, ShieldCheck, TrendingUp, Zap } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from 'react';
import { apiList, errorText } from '../api/client';
import type { SignInAnswer } from '../api/session';
import { Logo, Wordmark } from '../ui/Logo';
import { useFitToFrame } from '../ui/useFitToFrame';
import { OutOfViewButtons, showWhole, useOutOfView } from '../ui/OutOfView';
import { closeWindow } from '../ui/window';
import { PasswordSignIn } from './PasswordSignIn';
import { loadRememberedSignIn } from './remembered';
import { defaultStaffId, pinLogin, type StaffEntry } from './signInApi';
import { RememberMe, SignInError, useRememberedSignIn } from './SignInParts';
import { SupportDialog } from './SupportDialog';
import { UserIdField } from './UserIdField';
import { KeptAtSignIn } from '../owed/KeptAtSignIn';
import { QrsWaitingSlot } from '../owed/QrsWaitingSlot';
import './start.css';

export const PIN_MAX = 6;
export const PIN_MIN = 4;

export interface SignInScreenProps {
  restaurantName: string;
  notice: string | null;
  onSignedIn: (answer: SignInAnswer) => void;
}

const validEntry = (value: unknown): value is StaffEntry =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as StaffEntry).id === 'string' &&
  typeof (value as StaffEntry).username === 'string';

/** The lines and notices of the sign-in page's notices, each counted on its own. */
const noticeItems = (list: HTMLElement) => Array.from(list.querySelectorAll(':scope > :not(ul, div), :scope > ul > li, :scope > div > *'));
/** Where the focus goes from the notices' buttons when both have gone: the form's next field. */
const FIRST_FIELD = 'form input:not(:disabled):not([type="checkbox"])';
/** The notices keep at least this much of the card, or all of themselves when less. */
const NOTICES_LEAST_PX = 96;

/**
 * What the page says above the form (the end of the last session, money kept
 * at this station): where the card has no room for all of it, it scrolls,
 * with buttons beside it that say how much lies out of view, and the page
 * and its controls keep their size.
 */
function SignInNotices({ children }: { children: ReactNode }) {
  const [list, setList] = useState<HTMLDivElement | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  // Whether anything is said: the record is read after the page is first drawn.
  const [empty, setEmpty] = useState(true);
  // Measured once the box is drawn: hidden, nothing in it has a place.
  const hidden = useOutOfView(list, !empty, noticeItems);
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!list || !box) return;
    const least = () => {
      setEmpty(list.childElementCount === 0);
      box.style.minHeight = `${Math.min(NOTICES_LEAST_PX, list.scrollHeight)}px`;
    };
    least();
    const changes = new MutationObserver(least);
    changes.observe(list, { childList: true, subtree: true, characterData: true });
    return () => changes.disconnect();
    // Measured again once shown: a hidden list has no height.
  }, [list, empty]);
  return (
    <div ref={boxRef} className="signin__notices" hidden={empty}>
      <div ref={setList} className="signin__notices-list">
        {children}
      </div>
      {hidden.above + hidden.below > 0 && (
        <div className="signin__notices-end">
          <OutOfViewButtons
            hidden={hidden}
            what={['notice', 'notices']}
            onShow={(i) => list && showWhole(list, noticeItems(list)[i])}
            onFocusGone={() => boxRef.current?.closest('.signin__card')?.querySelector<HTMLElement>(FIRST_FIELD)?.focus()}
          />
        </div>
      )}
    </div>
  );
}

/** The whole sign-in page: PIN by user ID, or user name and password. */
export function SignInScreen({ restaurantName, notice, onSignedIn }: SignInScreenProps) {
  const [staff, setStaff] = useState<StaffEntry[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [staffId, setStaffId] = useState('');
  const [pin, setPin] = useState('');
  const [showPin, setShowPin] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [choosePassword, setChoosePassword] = useState(false);
  const [supportOpen, setSupportOpen] = useState(false);
  const { remembered, ticked, toggle, signIn, drop } = useRememberedSignIn();
  const lastAuto = useRef<string | null>(null);
  const refocusPin = useRef(false);
  const pinRef = useRef<HTMLInputElement>(null);
  const frameRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  useFitToFrame(frameRef, contentRef);

  useEffect(() => {
    let gone = false;
    const rememberedName = loadRememberedSignIn()?.username;
    apiList<unknown>('/api/v1/auth/pin-staff').then(
      (list) => {
        if (gone) return;
        const entries = list.filter(validEntry);
        setStaff(entries);
        const preferred = defaultStaffId(entries) || entries.find((s) => s.username === rememberedName)?.id || '';
        setStaffId(preferred);
      },
      (failure) => {
        if (!gone) setLoadError(errorText(failure));
      },
    );
    return () => {
      gone = true;
    };
  }, []);

  const passwordForm = choosePassword || (staff !== null && staff.length === 0) || loadError !== null;
  const chosen = staff?.find((s) => s.id === staffId) ?? null;
  const rememberedFits =
    remembered !== null && pin === '' && chosen !== null && chosen.username !== '' && chosen.username === remembered.username;
  const canSubmit = !busy && chosen !== null && (pin.length >= PIN_MIN || rememberedFits);

  const submit = async (typed: string) => {
    if (!chosen) {
      setError('Choose your user ID first.');
      return;
    }
    setBusy(true);
    setError(null);
    const usedRemembered = typed === '' && rememberedFits ? remembered : null;
    try {
      const answer = await signIn(usedRemembered, chosen.username, () => pinLogin(chosen.id, typed, ticked));
      setBusy(false);
      onSignedIn(answer);
    } catch (failure) {
      if (usedRemembered) drop();
      setError(errorText(failure));
      setPin('');
      lastAuto.current = null;
      refocusPin.current = true;
      setBusy(false);
    }
  };

  // A disabled field cannot take the focus: give it back once busy has ended
  // and the field is enabled again, so the next digit typed is not lost.
  useEffect(() => {
    if (busy || !refocusPin.current) return;
    refocusPin.current = false;
    pinRef.current?.focus();
  }, [busy]);

  const onPinSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!chosen || canSubmit) void submit(pin);
  };

  // The round button is the form's default button and stays disabled without
  // a chosen user, which would swallow Enter; the field submits by itself.
  const onPinKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    if (!chosen || canSubmit) void submit(pin);
  };

  // A PIN of the person's known length goes off by itself, once per entry and
  // PIN, and only from typing: choosing another user never signs anyone in.
  const onPinChange = (text: string) => {
    const next = text.replace(/\D/g, '').slice(0, PIN_MAX);
    setPin(next);
    if (next === '') {
      lastAuto.current = null;
      return;
    }
    if (busy || !chosen || typeof chosen.pinLength !== 'number' || next.length !== chosen.pinLength) return;
    const key = `${chosen.id}\n${next}`;
    if (lastAuto.current === key) return;
    lastAuto.current = key;
    void submit(next);
  };

  const choose = (id: string) => {
    setStaffId(id);
    setError(null);
    pinRef.current?.focus();
  };

  return (
    <div className="signin" role="dialog" aria-label="Login Form">
      <div className="signin__decor" aria-hidden="true" />
      <div className="signin__frame" ref={frameRef}>
        <div className="signin__content" ref={contentRef}>
          <section className="signin__brand">
            <Logo size={216} tile />
            <Wordmark className="wordmark signin__wordmark" />
            <p className="signin__pos">Restaurant POS</p>
            {restaurantName && <p className="signin__restaurant">{restaurantName}</p>}
            <p className="signin__slogan">Smarter Billing | Faster Service | Better Business</p>
            <ul className="signin__features">
              <li>
                <Zap size={22} aria-hidden="true" />
                <span>
                  <strong>Fast Orders</strong>
                  <small>Serve your guests faster</small>
                </span>
              </li>
              <li>
                <ShieldCheck size={22} aria-hidden="true" />
                <span>
                  <strong>Secure System</strong>
                  <small>Your data, our priority</small>
                </span>
              </li>
              <li>
                <TrendingUp size={22} aria-hidden="true" />
                <span>
                  <strong>Grow Together</strong>
                  <small>Your success is our goal</small>
                </span>
              </li>
            </ul>
          </section>

          {/* The on-screen keyboard opens beside the card, never over what it holds. */}
          <section className="signin__card" data-vkb-keep="">
            <h1>Login to Continue</h1>
            <p className="muted">{passwordForm ? 'Enter your username and password' : 'Enter your User ID to access the system'}</p>
            <SignInNotices>
              {notice && <p className="notice signin__notice">{notice}</p>}
              <KeptAtSignIn />
              <QrsWaitingSlot who={null} />
            </SignInNotices>

            {passwordForm ? (
              <>
                <PasswordSignIn
                  onSignedIn={onSignedIn}
                  onBack={staff !== null && staff.length > 0 && loadError === null ? () => setChoosePassword(false) : undefined}
                />
                {staff !== null && staff.length === 0 && (
                  <p className="muted">Tip: set a PIN for each staff member (Staff &amp; roles) for quick sign-in.</p>
                )}
              </>
            ) : (
              <form id="ln-form" className="signin__form" onSubmit={onPinSubmit}>
                <UserIdField staff={staff} staffId={staffId} onChoose={choose} />
                <div className="field">
                  <label htmlFor="ln-pin">PIN</label>
                  <div className="signin__pin">
                    <input
                      id="ln-pin"
                      ref={pinRef}
                      type={showPin ? 'text' : 'password'}
                      inputMode="numeric"
                      autoComplete="off"
                      autoFocus
                      disabled={busy}
                      maxLength={PIN_MAX}
                      value={pin}
                      placeholder={rememberedFits ? '●●●●  Saved — press Sign in' : 'Enter PIN'}
                      onChange={(e) => onPinChange(e.target.value)}
                      onKeyDown={onPinKeyDown}
                    />
                    <span className="sr-only" aria-live="polite">
                      {pin.length} digits entered
                    </span>
                    <button
                      type="button"
                      className="signin__eye"
                      aria-label={showPin ? 'Hide PIN' : 'Show PIN'}
                      onClick={() => setShowPin((v) => !v)}
                    >
                      {showPin ? <EyeOff size={18} /> : <Eye size={18} />}
                    </button>
                  </div>
                </div>
                <RememberMe
                  title="Signs this person in on this PC for 30 days without typing the PIN. The PIN itself is never saved."
                  checked={ticked}
                  onChange={toggle}
                />
                <SignInError message={error} />
                <button type="button" className="link-button signin__switch" onClick={() => setChoosePassword(true)}>
                  {' '}
                  Sign in with username &amp; password
                </button>
              </form>
            )}

            <div className="signin__round">
              <button type="button" className="signin__circle signin__circle--close" aria-label="Close Tavolen" onClick={() => void closeWindow()}>
                <Power size={22} />
              </button>
              <button
                type="button"
                className="signin__circle signin__circle--info"
                aria-label="Support and server details"
                onClick={() => setSupportOpen(true)}
              >
                <Info size={22} />
              </button>
              {!passwordForm && (
                <button type="submit" form="ln-form" className="signin__circle signin__circle--go" aria-label="Sign in" disabled={!canSubmit}>
                  <ArrowRight size={26} />
                </button>
              )}
            </div>
          </section>
        </div>
      </div>
      <div className="signin__motto" aria-hidden="true">
        <ChefHat size={28} />
        <span>Good Food</span>
        <span>Better Moments</span>
      </div>
      {supportOpen && <SupportDialog onClose={() => setSupportOpen(false)} />}
    </div>
  );
}
