import { useState } from 'react';
import { errorText } from '../api/client';
import { kestaFind, type PairingView } from '../api/kesta';
import { confirmQuestion } from '../ui/confirm';
import { WizardFrame } from './WizardFrame';

export const FORGET_QUESTION =
  'Forget the main PC on this PC? You will need a new pairing code from Admin Control → Devices.';

/** A new address kept in memory only, said as a failed forget says it. */
export const unsavedText = (saveError: string) => `The new main PC address could not be saved on this PC: ${saveError}.`;

export interface MainPcUnreachableProps {
  status: PairingView;
  reason: string;
  onStatus: (view: PairingView) => void;
  onForget: () => Promise<void> | void;
}

/** Shown while the main PC does not answer and nobody is signed in. */
export function MainPcUnreachable({ status, reason, onStatus, onForget }: MainPcUnreachableProps) {
  const [looking, setLooking] = useState(false);
  const [forgetting, setForgetting] = useState(false);
  const [result, setResult] = useState<string | null>(null);

  const find = async () => {
    setLooking(true);
    setResult(null);
    try {
      const { found, ...view } = await kestaFind();
      onStatus(view);
      const first = view.hosts?.[0];
      setResult(
        found
          ? `Found the main PC at ${first ?? 'a new address'}. Connecting…`
          : 'The main PC was not found on this network. Check that it is on and on the same Wi-Fi or cable network.',
      );
    } catch (error) {
      setResult(errorText(error));
    } finally {
      setLooking(false);
    }
  };

  const forget = async () => {
    if (!(await confirmQuestion(FORGET_QUESTION))) return;
    setForgetting(true);
    setResult(null);
    try {
      await onForget();
    } catch (error) {
      // Still paired (the relay could not remove the pairing, or was not
      // reached): the page stays and says why.
      setResult(errorText(error));
    } finally {
      setForgetting(false);
    }
  };

  return (
    <WizardFrame>
      <div className="unreachable">
        <h1>Cannot reach the main PC</h1>
        <p>
          This {status.kind === 'kitchen' ? 'Kitchen PC' : 'Cashier PC'} ({status.name}) works with the main PC at{' '}
          <strong>{(status.hosts ?? []).join(', ')}</strong>.
        </p>
        <ul>
          <li>Check that the main PC is on and Tavolen is running there.</li>
          <li>Check that both PCs are on the same network.</li>
          <li>On the main PC, Admin Control → Devices: Wi-Fi access must be on.</li>
        </ul>
        <p className="muted">{reason}</p>
        {status.saveError && (
          <p className="notice" role="alert">
            {unsavedText(status.saveError)}
          </p>
        )}
        {result && (
          <p className="notice" role="status">
            {result}
          </p>
        )}
        <div className="unreachable__actions">
          <button type="button" onClick={() => window.location.reload()}>
            Try again
          </button>
          <button type="button" className="secondary" disabled={looking} onClick={() => void find()}>
            {looking ? 'Looking…' : 'Find the main PC'}
          </button>
          <button type="button" className="secondary" disabled={forgetting} onClick={() => void forget()}>
            Pair with another main PC
          </button>
        </div>
      </div>
    </WizardFrame>
  );
}
