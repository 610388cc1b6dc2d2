import { Leaf } from 'lucide-react';
import { useState } from 'react';
import { apiObject, errorText } from '../api/client';
import type { VegMode, VegModeRequest } from '../api/contract/kitchen';
import { writeOrRecheck } from '../api/lostAnswer';
import { useSession } from '../api/session';
import { usePoll } from '../api/usePoll';
import { SwitchFailure, type SwitchLook } from './OrderSwitches';
import './switches.css';

const loadVegMode = () => apiObject<VegMode>('GET', '/api/v1/kitchen/veg-mode');

/** Sends every veg dish to the veg kitchen, or back to each dish's own kitchen. */
export function VegSwitch({ look }: { look: SwitchLook }) {
  const { can } = useSession();
  const allowed = can('kitchen.veg_switch');
  const { value: mode, replace } = usePoll(allowed, loadVegMode);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!allowed || !mode || !mode.sectionId) return null;

  const section = mode.sectionName || 'the veg kitchen';
  const press = async () => {
    setSaving(true);
    setError(null);
    try {
      const on = !mode.on;
      // After a lost answer the switch read again says whether it stands as asked.
      replace(
        await writeOrRecheck(
          () => apiObject<VegMode>('PUT', '/api/v1/kitchen/veg-mode', { on } satisfies VegModeRequest),
          async () => {
            const now = await loadVegMode();
            return now.on === on ? now : null;
          },
          { maybe: 'the veg kitchen switch may have changed', check: 'Look at the switch before you press it again.' },
        ),
      );
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className={`switches switches--${look}`} role="group" aria-label="Veg kitchen">
      <button
        type="button"
        role="switch"
        aria-checked={mode.on}
        aria-label={`Send veg dishes to ${section}`}
        title={
          mode.on
            ? `Veg dishes now go to ${section}. Click to send them to their own kitchen again.`
            : `Veg dishes go to their own kitchen. Click to send every veg dish to ${section}.`
        }
        className={`switch ${mode.on ? 'switch--on' : 'switch--off'}`}
        disabled={saving}
        onClick={() => void press()}
      >
        <Leaf size={look === 'header' ? 18 : 17} aria-hidden="true" />
        <span className="switch__dot" aria-hidden="true" />
        <span className="switch__state">{mode.on ? 'ON' : 'OFF'}</span>
      </button>
      <SwitchFailure look={look} text={error} />
    </div>
  );
}
