import { Check } from 'lucide-react';
import { Dialog } from '../ui/Dialog';
import { NotBuiltYet } from './NotBuiltYet';
import { cashierThemes, type CashierThemeId } from './themes';

export interface SettingsDialogProps {
  theme: CashierThemeId;
  setTheme: (theme: CashierThemeId) => void;
  onClose: () => void;
}

/** "Settings" of this PC: the bill printer (not built yet) and the user's theme. */
export function SettingsDialog({ theme, setTheme, onClose }: SettingsDialogProps) {
  return (
    <Dialog title="Settings" className="kesta-settings" onClose={onClose}>
      <NotBuiltYet title="Bill printer" />
      <section aria-labelledby="kesta-theme">
        <h3 id="kesta-theme">Theme</h3>
        <div className="theme-choice" role="radiogroup" aria-labelledby="kesta-theme">
          {cashierThemes.map((t) => (
            <label key={t.id} className="theme-choice__option">
              <input type="radio" name="kesta-cashier-theme" value={t.id} checked={t.id === theme} onChange={() => setTheme(t.id)} />
              <span className="theme-swatch" style={{ background: t.swatch }} aria-hidden="true" />
              <span>{t.label}</span>
              {t.id === theme && <Check size={18} aria-hidden="true" />}
            </label>
          ))}
        </div>
      </section>
    </Dialog>
  );
}
