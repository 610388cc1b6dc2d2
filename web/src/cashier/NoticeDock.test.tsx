import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { NoticeDock, NoticeSlot, type DockNotice } from './NoticeDock';

const notice = (key: string, amount: string): DockNotice => ({
  key,
  short: `Old QR ${amount} must not be paid · ${key}`,
  node: <div role="alert">The customer display still asks {amount} for {key}.</div>,
});

describe('the notice dock', () => {
  const dock = (notices: DockNotice[]) => <NoticeDock label="UPI QRs to check" notices={notices} />;
  const fold = () => fireEvent.click(screen.getByRole('button', { name: 'Fold to a bar' }));
  const bar = () => screen.queryByRole('button', { expanded: false });

  it('shows a new notice open; folded, a bar names each amount and opens it again', () => {
    render(dock([notice('T7', '₹2,258.00')]));
    expect(screen.getByRole('alert').textContent).toContain('still asks ₹2,258.00 for T7');
    fold();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(bar()?.textContent).toBe('Old QR ₹2,258.00 must not be paid · T7');
    fireEvent.click(bar()!);
    expect(screen.getByRole('alert').closest('[hidden]')).toBeNull();
    expect(bar()).toBeNull();
  });

  it.each([
    ['the same notices stay folded', ['T7'], true],
    ['one gone, the rest stay folded', [], true],
    ['a notice not shown yet opens the dock', ['T7', 'T9'], false],
  ])('%s', (_name, after, staysFolded) => {
    const { rerender } = render(dock([notice('T7', '₹2,258.00'), notice('T8', '₹500.00')]));
    fold();
    rerender(dock([notice('T8', '₹500.00'), ...after.map((k) => notice(k, '₹100.00'))]));
    expect(bar() !== null).toBe(staysFolded);
  });

  it('a notice that went and came back is new again', () => {
    const { rerender } = render(dock([notice('T7', '₹2,258.00'), notice('T8', '₹500.00')]));
    fold();
    rerender(dock([notice('T8', '₹500.00')]));
    rerender(dock([notice('T8', '₹500.00'), notice('T7', '₹2,158.00')]));
    expect(bar()).toBeNull();
    expect(screen.getAllByRole('alert')).toHaveLength(2);
  });

  it('keeps a folded notice mounted: what it was doing stays', () => {
    render(dock([{ key: 'k', short: 'Return ₹100.00 · T7', node: <input aria-label="typed" defaultValue="" /> }]));
    fireEvent.change(screen.getByLabelText('typed'), { target: { value: 'kept' } });
    fold();
    fireEvent.click(bar()!);
    expect((screen.getByLabelText('typed') as HTMLInputElement).value).toBe('kept');
  });

  it('takes the band its screen gives it, and floats without one', () => {
    const { rerender } = render(
      <>
        <main>screen</main>
        <NoticeSlot />
        {dock([notice('T7', '₹2,258.00')])}
      </>,
    );
    const aside = screen.getByRole('complementary', { name: 'UPI QRs to check' });
    expect(aside.parentElement?.className).toBe('notice-slot');
    expect(aside.className).toContain('notice-dock--placed');
    rerender(<>{dock([notice('T7', '₹2,258.00')])}</>);
    expect(screen.getByRole('complementary', { name: 'UPI QRs to check' }).className).toContain('notice-dock--float');
  });

  it('folded, keeps each amount apart from the words that give way', () => {
    render(dock([notice('T7', '₹2,258.00'), notice('T8', '₹500.00')]));
    fold();
    const amounts = Array.from(document.querySelectorAll('.notice-dock__amount'), (el) => el.textContent);
    expect(amounts).toEqual(['₹2,258.00', '₹500.00']);
    expect(document.querySelectorAll('.notice-dock__line')).toHaveLength(2);
  });

  describe('the focus when the control it was on goes', () => {
    const seen = (key: string, withButton = true): DockNotice => ({
      key,
      short: `${key} not recorded`,
      node: (
        <div role="alert">
          {key} was not recorded.
          {withButton && <button type="button">Seen {key}</button>}
        </div>
      ),
    });
    const page = (notices: DockNotice[] | null) => (
      <>
        <main>screen</main>
        <NoticeSlot />
        {notices && dock(notices)}
      </>
    );
    const focusedName = () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent;

    // Notices by key; a key ending in "-" has no button.
    const notices = (keys: string[]) => keys.map((k) => seen(k.replace('-', ''), !k.endsWith('-')));
    it.each([
      ['the notice now at its place takes it', ['A', 'B', 'C'], 'Seen A', ['B', 'C'], 'Seen B'],
      ['the last went: the one before', ['A', 'B'], 'Seen B', ['A'], 'Seen A'],
      ['the rest have no control: the fold button', ['A', 'B'], 'Seen A', ['B-'], 'Fold to a bar'],
    ])('%s', async (_name, before, pressed, after, to) => {
      const { rerender } = render(page(notices(before)));
      screen.getByRole('button', { name: pressed }).focus();
      rerender(page(notices(after)));
      await waitFor(() => expect(focusedName()).toBe(to));
    });

    it('folded and opened again by keyboard: the bar, then the fold button', async () => {
      render(page(notices(['A', 'B'])));
      screen.getByRole('button', { name: 'Fold to a bar' }).focus();
      fireEvent.click(screen.getByRole('button', { name: 'Fold to a bar' }));
      await waitFor(() => expect(document.activeElement?.getAttribute('aria-expanded')).toBe('false'));
      fireEvent.click(document.activeElement!);
      await waitFor(() => expect(focusedName()).toBe('Fold to a bar'));
    });

    it('the dock goes with its last notice: the screen\'s main place', async () => {
      const { rerender } = render(page([seen('A')]));
      screen.getByRole('button', { name: 'Seen A' }).focus();
      rerender(page(null));
      await waitFor(() => expect(document.activeElement?.tagName).toBe('MAIN'));
    });

    it('a focus moved away by the person is left there', async () => {
      const { rerender } = render(
        <>
          {page([seen('A'), seen('B')])}
          <input aria-label="elsewhere" />
        </>,
      );
      screen.getByRole('button', { name: 'Seen A' }).focus();
      screen.getByLabelText('elsewhere').focus();
      rerender(
        <>
          {page([seen('B')])}
          <input aria-label="elsewhere" />
        </>,
      );
      await new Promise((r) => setTimeout(r, 20));
      expect(document.activeElement).toBe(screen.getByLabelText('elsewhere'));
    });
  });
});
