import { apiObject } from '../api/client';
import type { QrStatus } from '../api/contract/qr';
import { useSession } from '../api/session';
import { usePoll } from '../api/usePoll';
import { useNotices, type Reloadable } from './notices';

const load = () => apiObject<QrStatus>('GET', '/api/v1/qr/status');
const KINDS = ['qr_orders.changed', 'resync'] as const;

export function useQrStatusSource(): Reloadable & { status: QrStatus | null } {
  const { can } = useSession();
  const { value, reload } = usePoll(can('qr_orders.view') || can('qr_orders.manage'), load);
  return { status: value, reload, kinds: KINDS };
}

/** How many table QR orders wait, and whether their alert rings. */
export function useQrStatus(): { status: QrStatus | null; reload: () => void } {
  const source = useQrStatusSource();
  useNotices(source);
  return { status: source.status, reload: source.reload };
}
