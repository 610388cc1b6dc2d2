import { useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { SignInAnswer } from '../api/session';
import { passwordLogin } from './signInApi';
import { RememberMe, SignInError, useRememberedSignIn } from './SignInParts';

export interface PasswordSignInProps {
  onSignedIn: (answer: SignInAnswer) => void;
  onBack?: () => void;
}

/** Sign-in with user name and password. */
export function PasswordSignIn({ onSignedIn, onBack }: PasswordSignInProps) {
  const { remembered, ticked, toggle, signIn, drop } = useRememberedSignIn();
  const [username, setUsername] = useState(() => remembered?.username ?? '');
  const [password, setPassword] = useState('');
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
      const name = username.trim();
      const answer = await signIn(usedRemembered, name, () => passwordLogin(name, password, ticked));
      setBusy(false);
      onSignedIn(answer);
    } catch (failure) {
      if (usedRemembered) drop();
      setError(errorText(failure));
      setPassword('');
      setBusy(false);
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
      <RememberMe
        title="Signs you in on this PC for 30 days without typing the password. The password itself is never saved."
        checked={ticked}
        onChange={toggle}
      />
      <SignInError message={error} />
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
