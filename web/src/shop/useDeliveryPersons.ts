import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../api/client';
import type { DeliveryPerson } from '../api/contract/delivery';
import { loadDeliveryPersons } from '../delivery/api';

export type PersonsState = { status: 'loading' } | { status: 'failed'; error: string } | { status: 'ready'; persons: DeliveryPerson[] };

/**
 * The active delivery persons to hand an order to. A failed load is kept
 * apart from an empty list: "no delivery person set up" would let the order
 * go out without one on a passing fault.
 */
export function useDeliveryPersons(wanted: boolean): { state: PersonsState; retry: () => void } {
  const [state, setState] = useState<PersonsState>({ status: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (!wanted) return;
    let gone = false;
    loadDeliveryPersons().then(
      (list) => {
        if (!gone) setState({ status: 'ready', persons: list.filter((p) => p.isActive) });
      },
      (failure) => {
        if (!gone) setState({ status: 'failed', error: errorText(failure) });
      },
    );
    return () => {
      gone = true;
    };
  }, [wanted, attempt]);
  const retry = useCallback(() => {
    setState({ status: 'loading' });
    setAttempt((n) => n + 1);
  }, []);
  return { state, retry };
}
