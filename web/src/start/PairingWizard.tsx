import { Check } from 'lucide-react';
import { Fragment, useState, type FormEvent } from 'react';
import { errorText } from '../api/client';
import type { PairingView, ProbeAnswer } from '../api/kesta';
import { Field } from '../ui/Field';
import { Logo, Wordmark } from '../ui/Logo';
import { codeComplete, digitsOnly, fingerprintGroups, pairWithMainPc, portNumber, probeMainPc } from './pairing';
import { WizardFrame } from './WizardFrame';

/** Two steps: find the main PC by its address, then check its security code and pair. */
export function PairingWizard({ onPaired }: { onPaired: (view: PairingView) => void }) {
  const [address, setAddress] = useState('');
  const [port, setPort] = useState('7443');
  const [code, setCode] = useState('');
  const [probe, setProbe] = useState<ProbeAnswer | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const connect = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || address.trim() === '') return;
    setBusy(true);
    setMessage(null);
    try {
      setProbe(await probeMainPc(address.trim(), portNumber(port)));
    } catch (error) {
      setMessage(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const pair = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !probe || !codeComplete(code)) return;
    setBusy(true);
    setMessage(null);
    try {
      const view = await pairWithMainPc(probe, code.toUpperCase());
      setBusy(false);
      onPaired(view);
    } catch (error) {
      setMessage(errorText(error));
      setBusy(false);
    }
  };

  const back = () => {
    setProbe(null);
    setMessage(null);
  };

  return (
    <WizardFrame wide>
      <div className="pairing">
        <aside className="pairing__side" aria-label="Tavolen Vendaro">
          <Logo size={130} tile />
          <Wordmark className="wordmark pairing__wordmark" />
          <span className="pairing__edition">Vendaro</span>
          <p className="pairing__tagline">
            For a cashier or kitchen PC. It works with the restaurant's main PC over the restaurant network.
          </p>
        </aside>
        <div className="pairing__main">
          <ol className="pairing__steps" aria-label="Pairing steps">
            <li className={probe ? 'pairing__step pairing__step--done' : 'pairing__step pairing__step--current'} aria-current={probe ? undefined : 'step'}>
              <span className="pairing__step-mark" aria-hidden="true">
                {probe ? <Check size={16} /> : '1'}
              </span>
              Find the main PC
            </li>
            <li className={probe ? 'pairing__step pairing__step--current' : 'pairing__step'} aria-current={probe ? 'step' : undefined}>
              <span className="pairing__step-mark" aria-hidden="true">
                2
              </span>
              Check &amp; pair
            </li>
          </ol>

          {!probe ? (
            <form className="pairing__form" onSubmit={connect}>
              <h1>Connect to the main PC</h1>
              <p>
                On the main PC open Admin Control → Devices → Pair a device and choose <strong>Cashier PC</strong> or{' '}
                <strong>Kitchen PC</strong>. It shows the address to type here.
              </p>
              <div className="pairing__address">
                <Field id="kesta-host" label="Main PC address" required>
                  <input
                    id="kesta-host"
                    value={address}
                    required
                    autoFocus
                    placeholder="e.g. 192.168.1.10"
                    onChange={(e) => setAddress(e.target.value)}
                  />
                </Field>
                <Field id="kesta-port" label="Port">
                  <input
                    id="kesta-port"
                    value={port}
                    inputMode="numeric"
                    maxLength={5}
                    onChange={(e) => setPort(digitsOnly(e.target.value))}
                  />
                </Field>
              </div>
              {message && (
                <p className="error-text pairing__message" role="alert">
                  {message}
                </p>
              )}
              <div className="pairing__actions">
                <button type="submit" disabled={busy || address.trim() === ''}>
                  {busy ? 'Connecting…' : 'Connect'}
                </button>
              </div>
            </form>
          ) : (
            <form className="pairing__form" onSubmit={pair}>
              <h1>Check the security code</h1>
              <p>
                Found the main PC at {probe.host}. Make sure this code is the same as on the main PC (Admin Control →
                Devices); otherwise do not pair.
              </p>
              <div className="pairing__code" role="group" aria-label="Security code">
                {fingerprintGroups(probe.fingerprint)
                  .split(' ')
                  .map((group, i) => (
                    <Fragment key={i}>
                      {i > 0 && ' '}
                      <span>{group}</span>
                    </Fragment>
                  ))}
              </div>
              <Field id="kesta-code" label="Pairing code" required hint="Works once, for 10 minutes after it is shown.">
                <input
                  id="kesta-code"
                  value={code}
                  required
                  autoFocus
                  autoComplete="off"
                  placeholder="e.g. K7PQ-2M9X"
                  onChange={(e) => setCode(e.target.value.toUpperCase())}
                />
              </Field>
              {message && (
                <p className="error-text pairing__message" role="alert">
                  {message}
                </p>
              )}
              <div className="pairing__actions">
                <button type="button" className="secondary" disabled={busy} onClick={back}>
                  Back
                </button>
                <button type="submit" disabled={busy || !codeComplete(code)}>
                  {busy ? 'Pairing…' : 'Codes match — pair'}
                </button>
              </div>
            </form>
          )}

          <div className="pairing__note">
            <strong>Only Cashier Control or the Kitchen screen</strong>
            <p>Admin Control (settings, reports, staff) stays on the main PC. Both PCs need to be on the same network.</p>
          </div>
        </div>
      </div>
    </WizardFrame>
  );
}
