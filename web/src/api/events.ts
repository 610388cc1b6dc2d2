import { useEffect, useEffectEvent } from 'react';
import { sessionToken } from './client';
import { API_BASE } from './constants';

export interface ServerEvent {
  kind: string;
  id?: string;
}

export const eventsUrl = API_BASE.replace(/^http/, 'ws') + '/api/v1/events';

export const RECONNECT_STEP_MS = 1000;
export const RECONNECT_MAX_MS = 10_000;

export function reconnectDelay(attempts: number): number {
  return Math.min(RECONNECT_MAX_MS, RECONNECT_STEP_MS * attempts);
}

/** Turns one socket message into the notice a screen gets, or nothing. */
export function eventFromMessage(data: unknown): ServerEvent | null {
  if (typeof data !== 'string') return null;
  let message: unknown;
  try {
    message = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof message !== 'object' || message === null) return null;
  const m = message as Record<string, unknown>;
  if (m.type === 'ready' || m.type === 'resync') return { kind: 'resync' };
  if (m.type === 'event' && typeof m.kind === 'string' && m.kind !== '') {
    return typeof m.id === 'string' || typeof m.id === 'number' ? { kind: m.kind, id: String(m.id) } : { kind: m.kind };
  }
  return null;
}

/**
 * Keeps one event socket open while a session token is held and hands each
 * change notice to the newest handler.
 */
export function useEvents(handler: (event: ServerEvent) => void): void {
  const onEvent = useEffectEvent(handler);

  useEffect(() => {
    let gone = false;
    let attempts = 0;
    let socket: WebSocket | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const connect = () => {
      timer = null;
      const token = sessionToken();
      if (!token || gone) return;
      const ws = new WebSocket(eventsUrl);
      socket = ws;
      ws.onopen = () => ws.send(JSON.stringify({ type: 'auth', token }));
      ws.onmessage = (message) => {
        const event = eventFromMessage(message.data);
        if (!event) return;
        if (event.kind === 'resync') attempts = 0;
        onEvent(event);
      };
      ws.onclose = () => {
        if (socket === ws) socket = null;
        if (gone) return;
        attempts += 1;
        timer = setTimeout(connect, reconnectDelay(attempts));
      };
    };

    connect();
    return () => {
      gone = true;
      if (timer) clearTimeout(timer);
      if (socket) {
        const ws = socket;
        socket = null;
        ws.onmessage = null;
        ws.close();
      }
    };
  }, []);
}
