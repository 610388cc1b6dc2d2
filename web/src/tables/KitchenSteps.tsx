import { stepsAriaLabel, stepsTitle } from './cardState';

/** The kitchen's progress as four segments, the first `step` of them lit. */
export function KitchenSteps({ step }: { step: number }) {
  return (
    <span className="ksteps" role="img" aria-label={stepsAriaLabel(step)} title={stepsTitle(step)}>
      {[1, 2, 3, 4].map((n) => (
        <span key={n} className={n <= step ? 'ksteps__seg ksteps__seg--on' : 'ksteps__seg'} />
      ))}
    </span>
  );
}
