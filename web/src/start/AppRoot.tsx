import { useEffect, useState } from 'react';
import { errorText } from '../api/client';
import { kestaStatus, type PairingView } from '../api/kesta';
import { showWindowOnce } from '../ui/window';
import { Splash } from './Splash';

/**
 * Root of the normal page. For now it asks the relay for the pairing status
 * and shows the window once the first answer or failure is known; the
 * pairing wizard and the paired screens hang below it.
 */
export function AppRoot() {
  const [status, setStatus] = useState<PairingView | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    const load = () =>
      kestaStatus().then(
        (view) => {
          setStatus(view);
          setFailure(null);
        },
        (error) => setFailure(errorText(error)),
      );
    const first = setTimeout(load, 0);
    const poll = setInterval(load, 10_000);
    return () => {
      clearTimeout(first);
      clearInterval(poll);
    };
  }, []);

  useEffect(() => {
    if (status === null && failure === null) return;
    const frame = requestAnimationFrame(() => void showWindowOnce());
    return () => cancelAnimationFrame(frame);
  }, [status, failure]);

  if (status) return <Splash text={status.paired ? 'Paired with the main PC.' : 'This PC is not paired yet.'} />;
  if (failure) return <Splash text={`Vendaro could not start its connection: ${failure}`} />;
  return <Splash />;
}
