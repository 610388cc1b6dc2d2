import { Bike, ShoppingBag } from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';
import { apiObject, apiPut, errorText } from '../api/client';
import type { ShopAvailabilityRequest, ShopOrderKind, ShopStatus } from '../api/contract/shop';
import { writeOrRecheck } from '../api/lostAnswer';
import { useSession } from '../api/session';
import { useShopStatus } from '../online/useShopStatus';
import { orderSwitchStates, type OrderSwitchState } from './switches';
import './switches.css';

export type SwitchLook = 'header' | 'bar';

/**
 * A switch's failure, beside the switches. In the bar look it floats beside
 * the navigation bar, level with the switches: the bar clips what overflows it.
 */
export function SwitchFailure({ look, text }: { look: SwitchLook; text: string | null }) {
  const ref = useRef<HTMLSpanElement>(null);
  const [top, setTop] = useState<number | null>(null);
  useLayoutEffect(() => {
    const group = ref.current?.parentElement;
    if (look === 'bar' && text && group) setTop(group.getBoundingClientRect().top);
  }, [look, text]);
  if (!text) return null;
  return (
    <span ref={ref} className="switches__error" role="alert" style={look === 'bar' && top !== null ? { top } : undefined}>
      {text}
    </span>
  );
}

const ICONS: Record<ShopOrderKind, typeof Bike> = { delivery: Bike, pickup: ShoppingBag };

/** Opens or closes delivery and takeaway ordering in the Food Delivery App. */
export function OrderSwitches({ look }: { look: SwitchLook }) {
  const { can } = useSession();
  const { status, reload } = useShopStatus();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const switches = orderSwitchStates(status, can);
  if (switches.length === 0) return null;

  const press = async (sw: OrderSwitchState) => {
    setSaving(true);
    setError(null);
    try {
      // After a lost answer the shop's status says whether the switch took.
      await writeOrRecheck<unknown>(
        () => apiPut('/api/v1/shop/availability', { [sw.kind]: !sw.available } satisfies ShopAvailabilityRequest),
        async () => (((await apiObject<ShopStatus>('GET', '/api/v1/shop/status')).availability?.[sw.kind] ?? true) === !sw.available ? true : null),
        { maybe: 'the switch may have changed', check: 'Look at the switch before you press it again.' },
      );
      reload();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  const iconSize = look === 'header' ? 18 : 17;
  return (
    <div className={`switches switches--${look}`} role="group" aria-label="Orders from the Food Delivery App">
      {switches.map((sw) => {
        const Icon = ICONS[sw.kind];
        return (
          <button
            key={sw.kind}
            type="button"
            role="switch"
            aria-checked={sw.on}
            aria-label={`${sw.label} orders from the Food Delivery App`}
            title={sw.tooltip}
            className={`switch ${sw.on ? 'switch--on' : 'switch--off'}`}
            disabled={saving || !sw.offered}
            onClick={() => void press(sw)}
          >
            <Icon size={iconSize} aria-hidden="true" />
            <span className="switch__dot" aria-hidden="true" />
            <span className="switch__state">{sw.on ? 'ON' : 'OFF'}</span>
          </button>
        );
      })}
      <SwitchFailure look={look} text={error} />
    </div>
  );
}
