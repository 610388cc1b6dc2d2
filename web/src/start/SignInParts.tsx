import { useState } from 'react';
import type { SignInAnswer } from '../api/session';
import {
  forgetRememberToken,
  keepRememberedAfterSignIn,
  loadRememberedSignIn,
  storeRememberedSignIn,
  type RememberedSignIn,
} from './remembered';
import { rememberLogin } from './signInApi';

/** The remembered sign-in and the Remember me tick, shared by the PIN and the password form. */
export function useRememberedSignIn() {
  const [remembered, setRemembered] = useState<RememberedSignIn | null>(() => loadRememberedSignIn());
  const [ticked, setTicked] = useState(() => remembered !== null);

  const toggle = (on: boolean) => {
    setTicked(on);
    // Unticking withdraws the token at once, not only at the next sign-in.
    if (!on && remembered) {
      forgetRememberToken(remembered.token);
      storeRememberedSignIn(null);
      setRemembered(null);
    }
  };

  /** Signs in with `saved` when given, else with `fresh`, and keeps what is stored in line with the tick. */
  const signIn = async (
    saved: RememberedSignIn | null,
    username: string,
    fresh: () => Promise<SignInAnswer>,
  ): Promise<SignInAnswer> => {
    if (saved) {
      const answer = await rememberLogin(saved.username, saved.token);
      if (!ticked) {
        forgetRememberToken(saved.token);
        storeRememberedSignIn(null);
      }
      return answer;
    }
    const answer = await fresh();
    keepRememberedAfterSignIn(remembered, ticked, username, answer.rememberToken, answer.rememberExpiresAt);
    return answer;
  };

  /** After a failed sign-in with the saved token: it is no good any more. */
  const drop = () => {
    storeRememberedSignIn(null);
    setRemembered(null);
  };

  return { remembered, ticked, toggle, signIn, drop };
}

export interface RememberMeProps {
  title: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}

export function RememberMe({ title, checked, onChange }: RememberMeProps) {
  return (
    <label className="signin__remember" title={title}>
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      Remember me <small>(30 days on this PC)</small>
    </label>
  );
}

export function SignInError({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p className="error-text signin__error" role="alert">
      {message}
    </p>
  );
}
