import { LogOut, MonitorSmartphone } from 'lucide-react';
import type { HealthState } from '../api/health';
import { useSession } from '../api/session';
import { Wordmark } from '../ui/Logo';
import { StatusBar } from './StatusBar';
import './start.css';

function SignedInHeader({ title, onExit }: { title: string; onExit: () => void }) {
  const { user } = useSession();
  return (
    <header className="signed-in__header">
      <Wordmark />
      <h1>{title}</h1>
      <span className="signed-in__user">
        {user.fullName}
        {user.roleName && <small> ({user.roleName})</small>}
      </span>
      <button type="button" className="secondary" onClick={onExit}>
        <LogOut size={18} aria-hidden="true" /> Sign out
      </button>
    </header>
  );
}

/** Stands in for Cashier Control until it is built. */
export function CashierPlaceholder({ health, restaurantName, onExit }: { health: HealthState; restaurantName: string; onExit: () => void }) {
  const { user } = useSession();
  return (
    <div className="signed-in signed-in--cashier">
      <SignedInHeader title="Cashier Control" onExit={onExit} />
      <main className="signed-in__body">
        <MonitorSmartphone size={56} aria-hidden="true" />
        <p>
          Signed in as <strong>{user.fullName}</strong>. Tables, orders and bills come here.
        </p>
      </main>
      <StatusBar health={health} restaurantName={restaurantName} />
    </div>
  );
}
