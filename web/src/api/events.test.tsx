import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setSessionToken } from './client';
import { eventFromMessage, useEvents, type ServerEvent } from './events';

class FakeSocket {
  static all: FakeSocket[] = [];
  sent: string[] = [];
  closed = false;
  onopen: (() => void) | null = null;
  onmessage: ((m: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.closed = true;
  }
  open() {
    this.onopen?.();
  }
  message(data: unknown) {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) });
  }
  drop() {
    this.onclose?.();
  }
}

function Probe({ onEvent }: { onEvent: (e: ServerEvent) => void }) {
  useEvents(onEvent);
  return null;
}

const latest = () => FakeSocket.all[FakeSocket.all.length - 1];

beforeEach(() => {
  FakeSocket.all = [];
  vi.useFakeTimers();
  vi.stubGlobal('WebSocket', FakeSocket);
});
afterEach(() => {
  vi.useRealTimers();
  setSessionToken(null);
});

describe('useEvents', () => {
  it('authenticates first and hands on resync and events', () => {
    setSessionToken('tok-9');
    const seen = vi.fn();
    render(<Probe onEvent={seen} />);
    expect(latest().url).toBe('ws://127.0.0.1:7421/api/v1/events');
    latest().open();
    expect(latest().sent).toEqual(['{"type":"auth","token":"tok-9"}']);
    latest().message({ type: 'ready' });
    latest().message({ type: 'event', kind: 'order.changed', id: 'o-1' });
    latest().message({ type: 'event' });
    latest().message('not json');
    latest().message({ type: 'resync' });
    latest().message({ type: 'event', kind: 'menu.changed' });
    expect(seen.mock.calls.map((c) => c[0])).toEqual([
      { kind: 'resync' },
      { kind: 'order.changed', id: 'o-1' },
      { kind: 'resync' },
      { kind: 'menu.changed' },
    ]);
  });

  it('waits 1 s, 2 s, 3 s between failures and starts again at 1 s after ready', () => {
    setSessionToken('tok');
    render(<Probe onEvent={() => {}} />);
    const waits: number[] = [];
    const failAndMeasure = () => {
      const before = FakeSocket.all.length;
      latest().drop();
      let waited = 0;
      while (FakeSocket.all.length === before && waited < 20_000) {
        act(() => vi.advanceTimersByTime(100));
        waited += 100;
      }
      waits.push(waited);
    };
    failAndMeasure();
    failAndMeasure();
    latest().open(); // opens and closes again without ready: still counting up
    failAndMeasure();
    latest().open();
    latest().message({ type: 'ready' });
    failAndMeasure();
    expect(waits).toEqual([1000, 2000, 3000, 1000]);
  });

  it('caps the wait at 10 s', () => {
    setSessionToken('tok');
    render(<Probe onEvent={() => {}} />);
    for (let i = 0; i < 12; i += 1) {
      latest().drop();
      act(() => vi.advanceTimersByTime(Math.min(10_000, (i + 1) * 1000)));
    }
    const before = FakeSocket.all.length;
    latest().drop();
    act(() => vi.advanceTimersByTime(9_999));
    expect(FakeSocket.all.length).toBe(before);
    act(() => vi.advanceTimersByTime(1));
    expect(FakeSocket.all.length).toBe(before + 1);
  });

  it('never opens a socket without a token, even after a later sign-in', () => {
    render(<Probe onEvent={() => {}} />);
    setSessionToken('late');
    act(() => vi.advanceTimersByTime(30_000));
    expect(FakeSocket.all).toHaveLength(0);
  });

  it('stops reconnecting once signed out, and closes on unmount', () => {
    setSessionToken('tok');
    const view = render(<Probe onEvent={() => {}} />);
    setSessionToken(null);
    latest().drop();
    act(() => vi.advanceTimersByTime(5000));
    expect(FakeSocket.all).toHaveLength(1);

    setSessionToken('tok');
    const second = render(<Probe onEvent={() => {}} />);
    const socket = latest();
    second.unmount();
    expect(socket.closed).toBe(true);
    socket.drop();
    act(() => vi.advanceTimersByTime(5000));
    expect(FakeSocket.all).toHaveLength(2);
    view.unmount();
  });

  it('calls the newest handler without reopening', () => {
    setSessionToken('tok');
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<Probe onEvent={first} />);
    view.rerender(<Probe onEvent={second} />);
    latest().message({ type: 'event', kind: 'tables.changed' });
    expect(FakeSocket.all).toHaveLength(1);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith({ kind: 'tables.changed' });
  });
});

describe('eventFromMessage', () => {
  it.each<[unknown, ServerEvent | null]>([
    ['{"type":"event","kind":"future.kind","id":7}', { kind: 'future.kind', id: '7' }],
    ['{"type":"event","kind":""}', null],
    ['{"type":"hello"}', null],
    ['null', null],
    [new ArrayBuffer(2), null],
  ])('%j', (data, event) => {
    expect(eventFromMessage(data)).toEqual(event);
  });
});
