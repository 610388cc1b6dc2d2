import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { SignInAnswer } from '../api/session';
import {
  forgetRememberToken,
  keepRememberedAfterSignIn,
  loadRememberedSignIn,
  storeRememberedSignIn,
  type RememberedSignIn,
} from './remembered';
import { passwordLogin, rememberLogin } from './signInApi';

export interface PasswordSignInProps {
  onSignedIn: (answer: SignInAnswer) => void;
  onBack?: () => void;
}

/** Sign-in with user name and password. */
export function PasswordSignIn({ onSignedIn, onBack }: PasswordSignInProps) {
  const [remembered, setRemembered] = useState<RememberedSignIn | null>(() => loadRememberedSignIn());
  const [username, setUsername] = useState(() => remembered?.username ?? '');
  const [password, setPassword] = useState('');
  const [ticked, setTicked] = useState(() => remembered !== null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const rememberedFits = remembered !== null && password === '' && username.trim() === remembered.username;
  const canSubmit = !busy && username.trim() !== '' && (password !== '' || rememberedFits);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    setBusy(true);
    setError(null);
    const usedRemembered = rememberedFits ? remembered : null;
    try {
      let answer: SignInAnswer;
      if (usedRemembered) {
        answer = await rememberLogin(usedRemembered.username, usedRemembered.token);
        if (!ticked) {
          forgetRememberToken(usedRemembered.token);
          storeRememberedSignIn(null);
        }
      } else {
        const name = username.trim();
        answer = await passwordLogin(name, password, ticked);
        keepRememberedAfterSignIn(remembered, ticked, name, answer.rememberToken, answer.rememberExpiresAt);
      }
      setBusy(false);
      onSignedIn(answer);
    } catch (failure) {
      if (usedRemembered) {
        storeRememberedSignIn(null);
        setRemembered(null);
      }
      setError(errorText(failure));
      setPassword('');
      setBusy(false);
    }
  };

  const toggleRemember = (on: boolean) => {
    setTicked(on);
    if (!on && remembered) {
      forgetRememberToken(remembered.token);
      storeRememberedSignIn(null);
      setRemembered(null);
    }
  };

  return (
    <form className="signin__form" onSubmit={submit}>
      <h2 className="sr-only">Sign in</h2>
      <div className="field">
        <label htmlFor="login-username">Username</label>
        <input
          id="login-username"
          value={username}
          autoFocus={remembered === null}
          onChange={(e) => setUsername(e.target.value)}
        />
      </div>
      <div className="field">
        <label htmlFor="login-password">Password</label>
        <input
          id="login-password"
          type="password"
          value={password}
          autoFocus={remembered !== null}
          placeholder={rememberedFits ? '●●●●●●●●  Saved — press Sign in' : undefined}
          onChange={(e) => setPassword(e.target.value)}
        />
      </div>
      <label
        className="signin__remember"
        title="Signs you in on this PC for 30 days without typing the password. The password itself is never saved."
      >
        <input type="checkbox" checked={ticked} onChange={(e) => toggleRemember(e.target.checked)} />
        Remember me <small>(30 days on this PC)</small>
      </label>
      {error && (
        <p className="error-text signin__error" role="alert">
          {error}
        </p>
      )}
      <div className="signin__password-actions">
        {onBack && (
          <button type="button" className="secondary" onClick={onBack}>
            Back to PIN
          </button>
        )}
        <button type="submit" disabled={!canSubmit}>
          {busy ? 'Signing in…' : 'Sign in'}
        </button>
      </div>
    </form>
  );
}
