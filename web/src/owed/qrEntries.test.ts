import { beforeEach, describe, expect, it } from 'vitest';
import { upiRequest } from '../../test/billFixtures';
import { fakeOwed, type FakeOwed } from '../../test/owedFixtures';
import { fakeFetch } from '../../test/orderFixtures';
import type { UpiRequest } from '../api/contract/upi';
import { qrEntryId } from './entries';
import { keepMadeQr, NOT_KEPT_REASON, QrNotKept } from './qrEntries';
import { loadOwed, owedEntries, resetOwedForTests } from './record';

const me = { id: 'u1', name: 'Priya Nair' };
const made = upiRequest({ id: 'upi-9', billId: 'b1', amountMinor: 50000 });

/** The main PC's QR upi-9: cancelled as asked, or the cancel fails without an answer. */
function mainPc(owed: FakeOwed, cancel: 'cancels' | 'network') {
  let latest: UpiRequest = made;
  return fakeFetch(
    (call) => {
      if (call.method === 'GET' && call.path === '/api/v1/bills/b1/upi') return { body: latest };
      if (call.method === 'POST' && call.path === '/api/v1/upi/requests/upi-9/cancel') {
        if (cancel === 'network') return 'network';
        latest = { ...latest, status: 'cancelled', closeReason: call.body.reason as string };
        return { body: latest };
      }
      return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };
    },
    { owed },
  );
}

describe('a QR made here lives only while the record keeps it', () => {
  let owed: FakeOwed;
  beforeEach(async () => {
    resetOwedForTests();
    owed = fakeOwed();
    fakeFetch(() => ({ status: 404 }), { owed });
    await loadOwed();
  });

  it('kept: on disk before it is shown, nothing cancelled', async () => {
    const pc = mainPc(owed, 'cancels');
    await expect(keepMadeQr(made, me)).resolves.toBe(made);
    expect(owed.entries).toMatchObject([{ id: qrEntryId('upi-9'), kind: 'qr', made: true, state: 'live' }]);
    expect(pc.writes()).toEqual([]);
  });

  it('not kept: cancelled at once, with why; nothing left in the page to watch', async () => {
    const pc = mainPc(owed, 'cancels');
    owed.failWrites = true;
    const failure = await keepMadeQr(made, me).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(QrNotKept);
    expect((failure as QrNotKept).message).toBe(
      "The QR was cancelled at once: this station could not keep it in its record of money owed. Could not save the station's record of money still owed: No space left on device.",
    );
    expect((failure as QrNotKept).cancelled).toMatchObject({ id: 'upi-9', status: 'cancelled', closeReason: NOT_KEPT_REASON });
    expect(pc.writes().map((c) => c.path)).toEqual(['/api/v1/upi/requests/upi-9/cancel']);
    expect(owedEntries()).toEqual([]);
  });

  it('not kept and its cancel unanswered: said, and the page keeps watching it', async () => {
    mainPc(owed, 'network');
    owed.failWrites = true;
    const failure = (await keepMadeQr(made, me).catch((e: unknown) => e)) as QrNotKept;
    expect(failure.cancelled).toBeNull();
    expect(failure.message).toMatch(/^This QR could not be kept in this station's record of money owed, nor cancelled: .+ Press "Cancel QR" before the customer pays it\.$/);
    expect(owedEntries().map((e) => e.id)).toEqual([qrEntryId('upi-9')]);
  });
});
