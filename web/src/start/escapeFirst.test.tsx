import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { sendKey } from '../keyboard/editing';
import { OnScreenKeyboard } from '../keyboard/OnScreenKeyboard';
import { getKeyboardState, keyboardPage } from '../keyboard/state';
import { closeKeyboard, openKeyboardFor } from '../keyboard/tracking';
import { OrderAlert } from '../online/OrderAlert';
import { Dialog } from '../ui/Dialog';
import { CloseGuard } from './CloseGuard';

// What Escape closes first: the on-screen keyboard and an order pop-up are
// open over the page like a list; the close question comes only after them.

beforeAll(() => import('../keyboard/KeyboardPanel'));

afterEach(() => {
  act(() => closeKeyboard());
  keyboardPage.target = null;
  document.getElementById('order-alerts')?.remove();
});

const question = () => screen.queryByRole('alertdialog', { name: 'Close Tavolen' });
const keyboard = () => screen.queryByRole('dialog', { name: 'On-screen keyboard' });

function Page({ dialog = false, alert = false }: { dialog?: boolean; alert?: boolean }) {
  const [open, setOpen] = useState(dialog);
  const [later, setLater] = useState(false);
  return (
    <>
      <input aria-label="Search menu" />
      {open && (
        <Dialog title="New order" onClose={() => setOpen(false)}>
          <input aria-label="Guests" />
        </Dialog>
      )}
      {alert && !later && <OrderAlert label="New online order" heading="New Swiggy / Zomato order" line="Accept or reject it." onOpen={() => undefined} onLater={() => setLater(true)} />}
      <OnScreenKeyboard />
      <CloseGuard />
    </>
  );
}

async function typingIn(label: string) {
  const field = screen.getByLabelText(label) as HTMLInputElement;
  act(() => openKeyboardFor(field));
  await screen.findByRole('dialog', { name: 'On-screen keyboard' });
  return field;
}

describe('Escape with the on-screen keyboard open', () => {
  it.each([
    ['its own Esc key', () => act(() => sendKey('Escape'))],
    ['the physical key', () => fireEvent.keyDown(document.activeElement!, { key: 'Escape' })],
  ])('%s closes the keyboard and goes no further; the next Escape asks', async (_name, escape) => {
    render(<Page />);
    const field = await typingIn('Search menu');
    escape();
    expect(getKeyboardState().open).toBe(false);
    expect(question()).toBeNull();
    await waitFor(() => expect(keyboard()).toBeNull());
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(question()).not.toBeNull();
  });

  it('typing in a dialog, Escape closes that dialog, as the keyboard serves its field; the question comes after', async () => {
    render(<Page dialog />);
    await typingIn('Guests');
    act(() => sendKey('Escape'));
    expect(screen.queryByRole('dialog', { name: 'New order' })).toBeNull();
    expect(question()).toBeNull();
    // The keyboard goes with its field.
    await waitFor(() => expect(keyboard()).toBeNull());
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(question()).not.toBeNull();
  });

  it('a question that takes the focus from the field closes the keyboard; a dialog field it focuses keeps it, typing there', async () => {
    function Opens() {
      const [open, setOpen] = useState<'' | 'button' | 'field'>('');
      return (
        <>
          <input aria-label="Search menu" onKeyDown={(e) => e.key === 'Enter' && setOpen('button')} />
          <input aria-label="Note" onKeyDown={(e) => e.key === 'Enter' && setOpen('field')} />
          {open && (
            <Dialog title="Options" onClose={() => setOpen('')}>
              {open === 'field' && <input aria-label="Rate" autoFocus />}
              <button type="button">Add</button>
            </Dialog>
          )}
          <OnScreenKeyboard />
        </>
      );
    }
    render(<Opens />);
    await typingIn('Search menu');
    fireEvent.keyDown(screen.getByLabelText('Search menu'), { key: 'Enter' });
    expect(document.activeElement).toBe(screen.getByRole('dialog', { name: 'Options' }));
    expect(getKeyboardState().open).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await typingIn('Note');
    fireEvent.keyDown(screen.getByLabelText('Note'), { key: 'Enter' });
    expect(document.activeElement).toBe(screen.getByLabelText('Rate'));
    expect(getKeyboardState().open).toBe(true);
    expect(keyboardPage.target).toBe(screen.getByLabelText('Rate'));
  });
});

describe('Escape with an order pop-up', () => {
  it('closes the pop-up as "Later" and goes no further; the next Escape asks', () => {
    render(<Page alert />);
    const alert = screen.getByRole('alertdialog', { name: 'New online order' });
    expect(within(alert).getByRole('button', { name: 'Later' })).toBeTruthy();
    fireEvent.keyDown(screen.getByLabelText('Search menu'), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog', { name: 'New online order' })).toBeNull();
    expect(question()).toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(question()).not.toBeNull();
  });
});

describe('a dialog whose focused control goes', () => {
  function Checkout({ onClose }: { onClose: () => void }) {
    const [shown, setShown] = useState(false);
    return (
      <Dialog title="Bill" onClose={onClose}>
        <input aria-label="Amount" />
        {shown ? (
          <section aria-label="UPI QR" tabIndex={-1}>
            QR
          </section>
        ) : (
          <section aria-label="UPI QR">
            <button type="button" onClick={() => setShown(true)}>
              Show UPI QR
            </button>
          </section>
        )}
        <div>
          {shown ? (
            <span>Paid</span>
          ) : (
            <button type="button" onClick={() => setShown(true)}>
              Plain
            </button>
          )}
        </div>
      </Dialog>
    );
  }

  function Host() {
    const [open, setOpen] = useState(true);
    return (
      <>
        {open && <Checkout onClose={() => setOpen(false)} />}
        <CloseGuard />
      </>
    );
  }

  it.each([
    ['to the panel that replaced it', 'Show UPI QR', () => screen.getByRole('region', { name: 'UPI QR' })],
    ['to the dialog when nothing on its way up takes the focus', 'Plain', () => screen.getByRole('dialog', { name: 'Bill' })],
  ])('keeps the focus inside: %s, and Escape still closes it', async (_name, button, focused) => {
    render(<Host />);
    const pressed = screen.getByRole('button', { name: button });
    pressed.focus();
    fireEvent.click(pressed);
    await waitFor(() => expect(document.activeElement).toBe(focused()));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Bill' })).toBeNull();
    expect(question()).toBeNull();
  });
});
