import { ArrowBigUp, CornerDownLeft, Delete, Lock } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { deleteBackward, insertText, pressEnter, typeKey } from './editing';
import { Gap, Key, span } from './Key';
import { getKeyboardState, updateKeyboardState, useKeyboardState } from './state';

type Page = 'abc' | 'sym1' | 'sym2';

/** A second tap on Shift this soon after the first turns Caps Lock on. */
export const DOUBLE_TAP_MS = 400;

const PAGE_KEYS: Record<Page, { text: string; label: string; to: Page }> = {
  abc: { text: '?123', label: 'Symbols', to: 'sym1' },
  sym1: { text: 'ABC', label: 'Letters', to: 'abc' },
  sym2: { text: 'ABC', label: 'Letters', to: 'abc' },
};

/** Phone Shift: one tap latches it, a double tap leaves Caps Lock on, a tap while Caps is on ends it. */
export function phoneShiftTap(now: number, lastTap: number): void {
  const s = getKeyboardState();
  if (s.caps) {
    updateKeyboardState({ caps: false });
    return;
  }
  const caps = s.shift && now - lastTap < DOUBLE_TAP_MS;
  updateKeyboardState({ caps, shift: !s.shift });
}

/** The letters and symbols for narrow windows; starts on "abc" each time it is shown. */
export function PhoneKeyboard() {
  const s = useKeyboardState();
  const [page, setPage] = useState<Page>('abc');
  const lastShiftTap = useRef(Number.NEGATIVE_INFINITY);
  const upper = s.shift !== s.caps;

  const chars = (text: string, letters = false) =>
    text.split(' ').map((c) => (
      <Key key={c} label={c} span={4} onPress={() => (letters ? typeKey(c) : insertText(c))}>
        {letters && upper ? c.toUpperCase() : c}
      </Key>
    ));
  const backspace = (
    <Key key="bksp" label="Backspace" span={span(1.5)} className="vkb__key--fn" onPress={deleteBackward}>
      <Delete aria-hidden="true" />
    </Key>
  );
  const pageKey = (text: string, label: string, to: Page) => (
    <Key key={`page-${to}`} label={label} span={span(1.5)} className="vkb__key--fn" onPress={() => setPage(to)}>
      {text}
    </Key>
  );
  const bottom = PAGE_KEYS[page];

  const rows: ReactNode[][] = [];
  if (page === 'abc') {
    rows.push(chars('1 2 3 4 5 6 7 8 9 0'));
    rows.push(chars('q w e r t y u i o p', true));
    rows.push([<Gap key="gap-left" span={2} />, ...chars('a s d f g h j k l', true), <Gap key="gap-right" span={2} />]);
    rows.push([
      <Key
        key="shift"
        label="Shift"
        span={span(1.5)}
        className="vkb__key--fn"
        pressed={s.shift || s.caps}
        onPress={() => {
          const now = Date.now();
          phoneShiftTap(now, lastShiftTap.current);
          lastShiftTap.current = now;
        }}
      >
        {s.caps ? <Lock aria-hidden="true" /> : <ArrowBigUp aria-hidden="true" />}
      </Key>,
      ...chars('z x c v b n m', true),
      backspace,
    ]);
  } else if (page === 'sym1') {
    rows.push(chars('1 2 3 4 5 6 7 8 9 0'));
    rows.push(chars('@ # ₹ _ & - + ( ) /'));
    rows.push([pageKey('=\\<', 'More symbols', 'sym2'), ...chars('* " \' : ; ! ?'), backspace]);
  } else {
    rows.push(chars('[ ] { } # % ^ * + ='));
    rows.push(chars('_ \\ | ~ < > € £ ¥ •'));
    rows.push([pageKey('?123', 'Symbols', 'sym1'), ...chars('. , ? ! \' " `'), backspace]);
  }
  rows.push([
    pageKey(bottom.text, bottom.label, bottom.to),
    <Key key="comma" label="," span={4} onPress={() => insertText(',')}>,</Key>,
    <Key key="space" label="Space" span={20} className="vkb__key--space" onPress={() => insertText(' ')}>
      <span className="vkb__space-bar" aria-hidden="true" />
    </Key>,
    <Key key="period" label="." span={4} onPress={() => insertText('.')}>.</Key>,
    <Key key="enter" label="Enter" span={span(1.5)} className="vkb__key--enter" onPress={pressEnter}>
      <CornerDownLeft aria-hidden="true" />
    </Key>,
  ]);

  return (
    <div className="vkb__phone" data-page={page}>
      {rows.map((row, i) => (
        <div key={i} className="vkb__grid vkb__grid--phone">
          {row}
        </div>
      ))}
    </div>
  );
}
