import type { CSSProperties } from 'react';
import type { ClassicTab } from '../CashierStore';
import type { ClassicTabInfo } from './rules';

/** The big tabs, one per way of ordering and per list, each with its count. */
export function TabRow({ tabs, current, onPick }: { tabs: ClassicTabInfo[]; current: ClassicTab; onPick: (tab: ClassicTab) => void }) {
  return (
    <div className="classic-tabs" role="tablist" aria-label="Orders">
      {tabs.map((t) => {
        const on = t.id === current;
        const Icon = t.icon;
        return (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={on}
            title={t.label}
            className={on ? 'classic-tab classic-tab--on' : 'classic-tab'}
            style={{ '--tab-color': t.color } as CSSProperties}
            onClick={() => onPick(t.id)}
          >
            <Icon size={22} aria-hidden="true" />
            <span className="classic-tab__label">{t.label}</span>
            {t.count !== null && (
              <span className="classic-tab__count" aria-label={`${t.count} open`}>
                {t.count}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
