import { ArrowLeft, ChefHat, LogOut, RotateCcw } from 'lucide-react';
import type { MenuSection } from '../api/contract';
import type { StepCounts } from './cards';
import { FullScreenButton } from '../cashier/fullScreen';

export interface KitchenBarProps {
  sections: MenuSection[];
  section: string | null;
  onSection: (id: string | null) => void;
  counts: StepCounts;
  recall: boolean;
  onRecall: () => void;
  time: string;
  userName: string;
  onExit: () => void;
  onSignOut: () => void;
  onFullScreen: () => void;
}

export function KitchenBar(props: KitchenBarProps) {
  const { sections, section, onSection, counts, recall } = props;
  return (
    <header className="kbar">
      <button type="button" className="icon-button" aria-label="Back to start" title="Back to start" onClick={props.onExit}>
        <ArrowLeft size={20} aria-hidden="true" />
      </button>
      <ChefHat className="kbar__icon" size={26} aria-hidden="true" />
      <h1 className="kbar__title">Kitchen</h1>
      <div className="kbar__sections" role="group" aria-label="Kitchen section">
        <button type="button" className="kchip" aria-pressed={section === null} onClick={() => onSection(null)}>
          All
        </button>
        {sections.map((s) => (
          <button key={s.id} type="button" className="kchip" aria-pressed={section === s.id} onClick={() => onSection(s.id)}>
            {s.name}
          </button>
        ))}
      </div>
      <div className="kbar__counts">
        <span className="kcount kcount--sent">{counts.sent} new</span>
        <span className="kcount kcount--preparing">{counts.preparing} cooking</span>
        <span className="kcount kcount--ready">{counts.ready} ready</span>
      </div>
      <button type="button" className="kchip kbar__recall" aria-pressed={recall} aria-label="Recall" onClick={props.onRecall}>
        <RotateCcw size={16} aria-hidden="true" />
        <span className="kbar__recall-word">Recall</span>
      </button>
      <span className="kbar__time">{props.time}</span>
      <span className="kbar__user">{props.userName}</span>
      <span className="kbar__full">
        <FullScreenButton onClick={props.onFullScreen} />
      </span>
      <button type="button" className="icon-button kbar__signout" aria-label="Sign out" title="Sign out" onClick={props.onSignOut}>
        <LogOut size={20} aria-hidden="true" />
      </button>
    </header>
  );
}
