import { ChevronRight, PackageX } from 'lucide-react';
import { Fragment } from 'react';
import type { KitchenStatus } from '../api/contract';
import type { StepCounts } from './cards';
import { KITCHEN_STEPS, RECENT_MINUTES } from './steps';

export interface StepsRowProps {
  step: KitchenStatus | null;
  onStep: (step: KitchenStatus | null) => void;
  counts: StepCounts;
  outOfStock: number;
  onStock: () => void;
}

export function StepsRow({ step, onStep, counts, outOfStock, onStock }: StepsRowProps) {
  return (
    <nav className="ksteps" aria-label="Order steps">
      <button type="button" className="kstep kstep--all" aria-pressed={step === null} onClick={() => onStep(null)}>
        All
      </button>
      {KITCHEN_STEPS.map((s) => (
        <Fragment key={s.status}>
          <ChevronRight className="ksteps__arrow" size={18} aria-hidden="true" />
          <button
            type="button"
            className={`kstep kstep--${s.status}`}
            aria-pressed={step === s.status}
            title={s.status === 'served' ? `Served in the last ${RECENT_MINUTES} minutes` : undefined}
            onClick={() => onStep(step === s.status ? null : s.status)}
          >
            <span className="kstep__number">{s.number}</span>
            <span className="kstep__label">{s.label}</span>
            <span className="kstep__count">{counts[s.status]}</span>
          </button>
        </Fragment>
      ))}
      <button
        type="button"
        className={`kstep kstep--stock${outOfStock > 0 ? ' kstep--stock-out' : ''}`}
        title="Mark items out of stock, and back in stock"
        onClick={onStock}
      >
        <PackageX size={18} aria-hidden="true" />
        <span className="kstep__label">Stock</span>
        <span className="kstep__count">{outOfStock}</span>
      </button>
    </nav>
  );
}
