import { act, render, screen } from '@testing-library/react';
import { useState, type FormEvent } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from '../ui/Dialog';
import { makeDoubleClickGuard } from '../ui/pageBehaviours';
import { clearField, deleteBackward, insertText, moveCaret, pressEnter, runShortcut, sendKey, typeKey } from './editing';
import { getKeyboardState, keyboardPage, updateKeyboardState } from './state';

/** A field whose value lives in React state, echoed beside it. */
function Controlled({ initial = '', multiLine = false, digitsOnly = false, type = 'text', maxLength }: { initial?: string; multiLine?: boolean; digitsOnly?: boolean; type?: string; maxLength?: number }) {
  const [value, setValue] = useState(initial);
  const change = (text: string) => setValue(digitsOnly ? text.replace(/\D/g, '') : text);
  return (
    <>
      {multiLine ? (
        <textarea aria-label="field" value={value} onChange={(e) => change(e.target.value)} />
      ) : (
        <input aria-label="field" type={type} maxLength={maxLength} value={value} onChange={(e) => change(e.target.value)} />
      )}
      <output data-testid="state">{JSON.stringify(value)}</output>
    </>
  );
}

const hasCaret = (field: HTMLInputElement) => field.type !== 'number';

function target<T extends HTMLElement>(el: T): T {
  keyboardPage.target = el as unknown as HTMLInputElement;
  return el;
}

const stateValue = () => JSON.parse(screen.getByTestId('state').textContent!);

let clipboard: string;
beforeEach(() => {
  clipboard = 'untouched';
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      writeText: vi.fn(async (text: string) => {
        clipboard = text;
      }),
      readText: vi.fn(async () => clipboard),
    },
  });
});
afterEach(() => {
  keyboardPage.target = null;
  updateKeyboardState({ shift: false, caps: false, ctrl: false, alt: false });
});

describe('typing into a React-controlled field reaches its state', () => {
  it.each([
    ['letters at the caret', {}, () => ['a', 'b', 'c'].forEach((c) => typeKey(c)), 'abc'],
    ['Backspace', { initial: 'abc' }, deleteBackward, 'ab'],
    ['Backspace after moving left', { initial: 'abc' }, () => (moveCaret(-1), deleteBackward()), 'ac'],
    ['insert in the middle', { initial: 'ac' }, () => (moveCaret(-1), insertText('b')), 'abc'],
    ['clear', { initial: 'abc' }, clearField, ''],
    ['a field that drops what is not a digit', { digitsOnly: true }, () => ['1', 'x', '2'].forEach((c) => insertText(c)), '12'],
    ['a paste cut to the maximum length', { initial: '123', maxLength: 4 }, () => insertText('4567'), '1234'],
    ['Enter in a multi-line note', { initial: 'no onion', multiLine: true }, () => (pressEnter(), insertText('extra spicy')), 'no onion\nextra spicy'],
    ['a number field, which has no caret: typed at the end', { type: 'number', initial: '12' }, () => (insertText('5'), deleteBackward(), insertText('7')), '127'],
    ['a password field', { type: 'password' }, () => ['4', '2'].forEach((c) => insertText(c)), '42'],
  ])('%s', (_name, props, run, expected) => {
    render(<Controlled {...props} />);
    const field = target(screen.getByLabelText('field') as HTMLInputElement);
    field.focus();
    if (hasCaret(field)) field.setSelectionRange(field.value.length, field.value.length);
    act(() => run());
    expect(stateValue()).toBe(expected);
    expect(field.value).toBe(expected);
  });

  it('focuses the target again before typing, and does nothing once it has left the page', () => {
    const { unmount } = render(<Controlled />);
    const field = target(screen.getByLabelText('field') as HTMLInputElement);
    expect(document.activeElement).not.toBe(field);
    act(() => insertText('a'));
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe('a');
    unmount();
    act(() => {
      insertText('b');
      deleteBackward();
      clearField();
    });
    expect(field.value).toBe('a');
  });
});

describe('Shift, Caps Lock and the latched modifiers', () => {
  it('Shift types one capital and is released; a full field keeps it latched', () => {
    render(<Controlled maxLength={2} />);
    target(screen.getByLabelText('field'));
    act(() => {
      updateKeyboardState({ shift: true });
      typeKey('a');
    });
    expect(getKeyboardState().shift).toBe(false);
    act(() => {
      updateKeyboardState({ shift: true });
      typeKey('1', '!');
      updateKeyboardState({ shift: true });
      typeKey('b');
    });
    expect(stateValue()).toBe('A!');
    expect(getKeyboardState().shift).toBe(true);
  });

  it('Ctrl then "s" sends a key press with the Ctrl flag and types nothing', async () => {
    render(<Controlled initial="x" />);
    const field = target(screen.getByLabelText('field'));
    const seen: KeyboardEvent[] = [];
    field.addEventListener('keydown', (e) => seen.push(e));
    updateKeyboardState({ ctrl: true });
    await act(async () => typeKey('s'));
    expect(stateValue()).toBe('x');
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatchObject({ key: 's', code: 'KeyS', ctrlKey: true, altKey: false, bubbles: true, cancelable: true, isTrusted: false });
    expect(getKeyboardState().ctrl).toBe(false);
  });
});

describe('clipboard shortcuts', () => {
  const select = (field: HTMLInputElement, start: number, end: number) => field.setSelectionRange(start, end);

  it('Ctrl+A selects all, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes within the maximum length', async () => {
    render(<Controlled initial="Masala dosa" maxLength={8} />);
    const field = target(screen.getByLabelText('field') as HTMLInputElement);
    await act(() => runShortcutWith('a'));
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 11]);
    select(field, 0, 6);
    await act(() => runShortcutWith('c'));
    expect(clipboard).toBe('Masala');
    expect(stateValue()).toBe('Masala dosa');
    await act(() => runShortcutWith('x'));
    expect(stateValue()).toBe(' dosa');
    select(field, 5, 5);
    clipboard = ' extra';
    await act(() => runShortcutWith('v'));
    expect(stateValue()).toBe(' dosa ex');
  });

  it('Ctrl+C with nothing selected does nothing and releases Ctrl', async () => {
    render(<Controlled initial="abc" />);
    target(screen.getByLabelText('field') as HTMLInputElement).setSelectionRange(1, 1);
    updateKeyboardState({ ctrl: true });
    await act(async () => typeKey('c'));
    expect(clipboard).toBe('untouched');
    expect(getKeyboardState().ctrl).toBe(false);
  });

  it('a password never reaches the clipboard: Ctrl+A then Ctrl+C or Ctrl+X change nothing', async () => {
    render(<Controlled type="password" initial="4321" />);
    const field = target(screen.getByLabelText('field') as HTMLInputElement);
    await act(() => runShortcutWith('a'));
    await act(() => runShortcutWith('c'));
    await act(() => runShortcutWith('x'));
    expect(navigator.clipboard.writeText).not.toHaveBeenCalled();
    expect(clipboard).toBe('untouched');
    expect(stateValue()).toBe('4321');
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 4]);
  });

  it('a refused clipboard cuts nothing and is not an error', async () => {
    render(<Controlled initial="abc" />);
    target(screen.getByLabelText('field') as HTMLInputElement).setSelectionRange(0, 3);
    vi.mocked(navigator.clipboard.writeText).mockRejectedValueOnce(new Error('denied'));
    vi.mocked(navigator.clipboard.readText).mockRejectedValueOnce(new Error('denied'));
    await act(() => runShortcutWith('x'));
    await act(() => runShortcutWith('v'));
    expect(stateValue()).toBe('abc');
  });
});

function runShortcutWith(key: string) {
  updateKeyboardState({ ctrl: true });
  return runShortcut(key);
}

describe('keys the screens answer as physical ones', () => {
  it('Esc closes the dialog around the field (a key press the page did not make itself)', () => {
    const onClose = vi.fn();
    render(
      <Dialog title="New order" onClose={onClose}>
        <input aria-label="Customer name" />
      </Dialog>,
    );
    target(screen.getByLabelText('Customer name'));
    act(() => sendKey('Escape'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('without a target a key goes to the focused element, else to the body', () => {
    const seen: string[] = [];
    document.addEventListener('keyup', (e) => seen.push(`${(e.target as Element).tagName} ${e.code}`), { once: true });
    sendKey('F5');
    expect(seen).toEqual(['BODY F5']);
  });
});

describe('Enter in a one-line field', () => {
  /** A form shaped like the screens' ones; counts the submits it gets. */
  function Form({ button, fields = 1, cancelEnter = false }: { button: 'enabled' | 'disabled' | 'outside-disabled' | 'none'; fields?: number; cancelEnter?: boolean }) {
    const [submits, setSubmits] = useState(0);
    const submit = (event: FormEvent) => {
      event.preventDefault();
      setSubmits((n) => n + 1);
    };
    return (
      <>
        <form id="f" onSubmit={submit} onKeyDown={(e) => cancelEnter && e.key === 'Enter' && e.preventDefault()}>
          {Array.from({ length: fields }, (_, i) => (
            <input key={i} aria-label={`field ${i}`} />
          ))}
          <button type="button">Show PIN</button>
          {button === 'enabled' && <button>Sign in</button>}
          {button === 'disabled' && <button disabled>Sign in</button>}
        </form>
        {button === 'outside-disabled' && <button type="submit" form="f" disabled aria-label="Sign in" />}
        <output data-testid="submits">{submits}</output>
      </>
    );
  }

  it('goes through the submit button as a physical Enter does, so the double-press guard holds a quick second Enter', () => {
    const guard = makeDoubleClickGuard(() => 0);
    document.addEventListener('click', guard, true);
    try {
      render(<Form button="enabled" />);
      target(screen.getByLabelText('field 0'));
      act(() => {
        pressEnter();
        pressEnter();
      });
      expect(screen.getByTestId('submits').textContent).toBe('1');
    } finally {
      document.removeEventListener('click', guard, true);
    }
  });

  it.each([
    ['a form with a submit button', { button: 'enabled' as const }, 1],
    ['a disabled submit button: nothing', { button: 'disabled' as const }, 0],
    ['a disabled submit button outside the form that names it: nothing', { button: 'outside-disabled' as const }, 0],
    ['no submit button and several fields: submitted all the same', { button: 'none' as const, fields: 2 }, 1],
    ['a screen that handles Enter itself: not submitted', { button: 'enabled' as const, cancelEnter: true }, 0],
  ])('%s', (_name, props, submits) => {
    render(<Form {...props} />);
    target(screen.getByLabelText('field 0'));
    act(() => pressEnter());
    expect(screen.getByTestId('submits').textContent).toBe(String(submits));
  });
});
