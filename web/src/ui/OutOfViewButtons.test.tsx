import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { OutOfViewButtons } from './OutOfView';
import type { OutOfView } from './outOfView';

const counts = (above: number, below: number): OutOfView => ({ above, below, nextAbove: above - 1, nextBelow: above + 1 });

/** Count buttons whose press moves the view by one, through the counts given in turn. */
function Counted({ steps, onFocusGone }: { steps: OutOfView[]; onFocusGone: () => void }) {
  const [at, setAt] = useState(0);
  const hidden = steps[at];
  return (
    <>
      <input aria-label="PIN" />
      {hidden.above + hidden.below > 0 && (
        <div>
          <OutOfViewButtons hidden={hidden} what={['notice', 'notices']} onShow={() => setAt((n) => n + 1)} onFocusGone={onFocusGone} />
        </div>
      )}
    </>
  );
}

describe('OutOfViewButtons', () => {
  it.each([
    ['the other button takes the focus when the pressed one goes', [counts(1, 1), counts(2, 0)], 'above'],
    ['with both gone, the page says where it goes', [counts(0, 1), counts(0, 0)], 'gone'],
  ])('a press from the keyboard: %s', async (_name, steps, where) => {
    const gone = vi.fn(() => screen.getByLabelText('PIN').focus());
    render(<Counted steps={steps} onFocusGone={gone} />);
    const below = screen.getByRole('button', { name: /below$/ });
    below.focus();
    fireEvent.click(below);
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(document.activeElement).not.toBe(document.body);
    if (where === 'above') expect(document.activeElement).toBe(screen.getByRole('button', { name: '2 more notices above' }));
    else expect(gone).toHaveBeenCalledOnce();
  });

  it('a press by mouse or finger takes no focus: the field keeps it and the next digit', () => {
    const gone = vi.fn();
    render(<Counted steps={[counts(0, 2), counts(1, 1)]} onFocusGone={gone} />);
    const pin = screen.getByLabelText('PIN');
    pin.focus();
    const below = screen.getByRole('button', { name: /below$/ });
    expect(fireEvent.mouseDown(below)).toBe(false);
    fireEvent.click(below);
    expect(document.activeElement).toBe(pin);
    expect(gone).not.toHaveBeenCalled();
  });
});
