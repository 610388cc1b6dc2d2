import type { HealthState } from '../api/health';
import type { CashierThemeId } from './themes';

/** What Cashier Control hands the Modern layout, which carries its own navigation. */
export interface ModernLayoutProps {
  health: HealthState;
  theme: CashierThemeId;
  setTheme: (theme: CashierThemeId) => void;
  openSettings: () => void;
  /** "Back to start". */
  onExit: () => void;
  signOut: () => void;
  canOpenReports: boolean;
  full: boolean;
  enterFullScreen: () => void;
  leaveFullScreen: () => void;
}
