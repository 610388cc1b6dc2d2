import { useEffect, useState, type ReactNode } from 'react';
import { API_BASE, APP_VERSION } from '../api/constants';
import type { HealthState } from '../api/health';
import { clockTime, longDate, shortDate, useClock } from '../ui/dates';
import './start.css';

const SHORT_DATE_UP_TO = 860;

function statusText(health: HealthState, address: string): { label: string; tooltip: string } {
  switch (health.state) {
    case 'checking':
      return { label: 'Checking server…', tooltip: `Contacting ${address}` };
    case 'connected':
      return { label: 'Server connected', tooltip: `${address} · server v${health.serverVersion}` };
    case 'disconnected':
      return { label: 'Server disconnected · retrying', tooltip: `${address} · ${health.reason}` };
  }
}

/** The connection pill of the main PC. */
export function ServerStatus({ health, address }: { health: HealthState; address: string }) {
  const { label, tooltip } = statusText(health, address);
  return (
    <span role="status" className={`server-status server-status--${health.state}`} title={tooltip}>
      <span className="server-status__dot" aria-hidden="true" />
      {label}
    </span>
  );
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

export interface StatusBarProps {
  health: HealthState;
  restaurantName?: string;
  children?: ReactNode;
}

/** The footer: date and time, the main PC's state and the product version. */
export function StatusBar({ health, restaurantName, children }: StatusBarProps) {
  const now = useClock();
  const width = useWindowWidth();
  return (
    <footer className="status-bar statusbar">
      <span className="status-bar__time">
        {width <= SHORT_DATE_UP_TO ? shortDate(now) : longDate(now)} · {clockTime(now)}
      </span>
      <span className="status-bar__middle">
        {children}
        <ServerStatus health={health} address={API_BASE} />
      </span>
      <span className="status-bar__end">
        {restaurantName && <span className="status-bar__restaurant">{restaurantName} · </span>}
        Tavolen v{APP_VERSION}
      </span>
    </footer>
  );
}
