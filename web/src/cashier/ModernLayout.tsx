import { LogOut, Settings } from 'lucide-react';
import type { ModernLayoutProps } from './layoutProps';
import { NotBuiltYet } from './NotBuiltYet';

/**
 * The Modern layout is the whole screen, navigation included; until it is
 * built, its stand-in keeps the two ways out that the navigation would give.
 */
export function ModernLayout({ openSettings, signOut }: ModernLayoutProps) {
  return (
    <div className="cashier__standin cashier__standin--modern">
      <NotBuiltYet title="Modern layout">
        <p className="muted">Its navigation, tables, menu and order panel come here. Settings switches back to the Classic theme.</p>
        <div className="cashier__standin-actions">
          <button type="button" className="secondary" onClick={openSettings}>
            <Settings size={18} aria-hidden="true" /> Settings
          </button>
          <button type="button" className="danger" onClick={signOut}>
            <LogOut size={18} aria-hidden="true" /> Sign out
          </button>
        </div>
      </NotBuiltYet>
    </div>
  );
}
