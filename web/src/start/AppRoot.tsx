import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import { kestaForget, kestaStatus, type PairingView } from '../api/kesta';
import { showWindowOnce } from '../ui/window';
import { PairedRoot } from './PairedRoot';
import { PairingWizard } from './PairingWizard';
import { Splash } from './Splash';
import { ServerNotRunning } from './WizardFrame';

export const STATUS_INTERVAL_MS = 10_000;

/**
 * Root of the normal page: polls the relay's pairing status and shows the
 * splash, the relay failure, the pairing wizard or the paired station.
 */
export function AppRoot() {
  const [status, setStatus] = useState<PairingView | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let gone = false;
    const load = () =>
      kestaStatus().then(
        (view) => {
          if (gone) return;
          setStatus(view);
          setFailure(null);
        },
        (error) => {
          if (!gone) setFailure(errorText(error));
        },
      );
    const first = setTimeout(load, 0);
    const poll = setInterval(load, STATUS_INTERVAL_MS);
    return () => {
      gone = true;
      clearTimeout(first);
      clearInterval(poll);
    };
  }, []);

  useEffect(() => {
    if (status === null && failure === null) return;
    // A hidden webview draws no frames, so waiting for one would leave the
    // window to the 3 s fallback; show it at once then.
    if (document.hidden) {
      void showWindowOnce();
      return;
    }
    const frame = requestAnimationFrame(() => void showWindowOnce());
    return () => cancelAnimationFrame(frame);
  }, [status, failure]);

  // A failure is the caller's to show; the pairing stays as it is.
  const forget = useCallback(async () => {
    setStatus(await kestaForget());
  }, []);

  if (status?.paired) return <PairedRoot status={status} onStatus={setStatus} onForget={forget} />;
  if (status) return <PairingWizard onPaired={setStatus} />;
  if (failure) return <ServerNotRunning reason={`Vendaro could not start its connection: ${failure}`} />;
  return <Splash />;
}
