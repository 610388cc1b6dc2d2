import { lazy, Suspense } from 'react';
import { tooMuchQrs, useQrNotices } from './qrNotices';
import { useOwedEntries } from './record';

const QrsWaiting = lazy(() => import('./QrWaiting'));

/**
 * Says, on a screen without the station's notice dock (the sign-in page, the
 * kitchen screen), a kept QR that asks more than is due: that the next
 * cashier's sign-in cancels it, or, where the person signed in (`who`) may
 * cancel it, that the cancel has not gone through yet.
 */
export function QrsWaitingSlot({ who, className }: { who: string | null; className?: string }) {
  const notices = tooMuchQrs(useOwedEntries(), useQrNotices());
  if (notices.length === 0) return null;
  return (
    <Suspense fallback={null}>
      <QrsWaiting notices={notices} who={who} className={className} />
    </Suspense>
  );
}
