import { ArrowBigUp, ArrowLeftRight, ChevronDown, ChevronLeft, ChevronRight, CornerDownLeft, Delete, Lock } from 'lucide-react';
import { deleteBackward, insertText, moveCaret, pressEnter, sendKey, tabToNext, typeKey } from './editing';
import { Gap, Key, span } from './Key';
import { toggleAlt, toggleCaps, toggleCtrl, toggleShift, useKeyboardState } from './state';
import { closeKeyboard } from './tracking';

type Special = 'esc' | 'backspace' | 'tab' | 'caps' | 'enter' | 'lshift' | 'rshift' | 'lctrl' | 'rctrl' | 'lalt' | 'ralt' | 'space' | 'left' | 'right' | 'hide';

type KeyDef =
  | { char: string; upper?: string; w?: number }
  | { fn: string }
  | { gap: number }
  | { special: Special; w: number };

/** "a" for a letter, "1!" for a key with an upper character. */
const chars = (text: string): KeyDef[] =>
  text.split(' ').map((k) => (k.length === 2 ? { char: k[0], upper: k[1] } : { char: k }));

const fns = (from: number) => [0, 1, 2, 3].map((i) => ({ fn: `F${from + i}` }));

const ROWS: KeyDef[][] = [
  [{ special: 'esc', w: 1.5 }, { gap: 0.5 }, ...fns(1), { gap: 0.5 }, ...fns(5), { gap: 0.5 }, ...fns(9)],
  [...chars('`~ 1! 2@ 3# 4$ 5% 6^ 7& 8* 9( 0) -_ =+'), { special: 'backspace', w: 2 }],
  [{ special: 'tab', w: 1.5 }, ...chars('q w e r t y u i o p [{ ]}'), { char: '\\', upper: '|', w: 1.5 }],
  [{ special: 'caps', w: 2 }, ...chars('a s d f g h j k l ;: \'"'), { special: 'enter', w: 2 }],
  [{ special: 'lshift', w: 2.25 }, ...chars('z x c v b n m ,< .> /?'), { special: 'rshift', w: 2.75 }],
  [
    { special: 'lctrl', w: 1.5 },
    { special: 'left', w: 1.25 },
    { special: 'right', w: 1.25 },
    { special: 'lalt', w: 1.5 },
    { special: 'space', w: 5.25 },
    { special: 'ralt', w: 1.5 },
    { special: 'hide', w: 1.25 },
    { special: 'rctrl', w: 1.5 },
  ],
];

/** The full PC keyboard; `narrow` when the panel is 470 px wide or less. */
export function FullKeyboard({ narrow }: { narrow: boolean }) {
  const s = useKeyboardState();
  const upperLetters = s.shift !== s.caps;

  const special = (id: Special, w: number) => {
    const n = span(w);
    switch (id) {
      case 'esc':
        return <Key key={id} label="Esc" span={n} className="vkb__key--amber" onPress={() => sendKey('Escape')}>Esc</Key>;
      case 'backspace':
        return (
          <Key key={id} label="Backspace" span={n} className="vkb__key--fn vkb__key--words" onPress={deleteBackward}>
            {narrow ? <Delete aria-hidden="true" /> : 'Backspace'}
          </Key>
        );
      case 'tab':
        return (
          <Key key={id} label="Tab" span={n} className="vkb__key--fn vkb__key--words" onPress={() => tabToNext(s.shift)}>
            Tab <ArrowLeftRight aria-hidden="true" />
          </Key>
        );
      case 'caps':
        return (
          <Key key={id} label="Caps Lock" span={n} className="vkb__key--amber vkb__key--words" pressed={s.caps} onPress={toggleCaps}>
            <Lock aria-hidden="true" />
            {!narrow && ' Caps Lock'}
          </Key>
        );
      case 'enter':
        return (
          <Key key={id} label="Enter" span={n} className="vkb__key--amber vkb__key--words" onPress={pressEnter}>
            <CornerDownLeft aria-hidden="true" /> Enter
          </Key>
        );
      case 'lshift':
      case 'rshift':
        return (
          <Key key={id} label={id === 'lshift' ? 'Left Shift' : 'Right Shift'} span={n} className="vkb__key--fn vkb__key--words" pressed={s.shift} onPress={toggleShift}>
            <ArrowBigUp aria-hidden="true" /> Shift
          </Key>
        );
      case 'lctrl':
      case 'rctrl':
        return (
          <Key key={id} label={id === 'lctrl' ? 'Left Ctrl' : 'Right Ctrl'} span={n} className="vkb__key--fn" pressed={s.ctrl} onPress={toggleCtrl}>
            Ctrl
          </Key>
        );
      case 'lalt':
      case 'ralt':
        return (
          <Key key={id} label={id === 'lalt' ? 'Left Alt' : 'Right Alt'} span={n} className="vkb__key--fn" pressed={s.alt} onPress={toggleAlt}>
            Alt
          </Key>
        );
      case 'space':
        return (
          <Key key={id} label="Space" span={n} className="vkb__key--amber" onPress={() => insertText(' ')}>
            <span className="vkb__space-bar" aria-hidden="true" />
          </Key>
        );
      case 'left':
      case 'right':
        return (
          <Key key={id} label={id === 'left' ? 'Move left' : 'Move right'} span={n} className="vkb__key--fn" onPress={() => moveCaret(id === 'left' ? -1 : 1)}>
            {id === 'left' ? <ChevronLeft aria-hidden="true" /> : <ChevronRight aria-hidden="true" />}
          </Key>
        );
      case 'hide':
        return (
          <Key key={id} label="Hide keyboard" span={n} className="vkb__key--fn" onPress={closeKeyboard}>
            <ChevronDown aria-hidden="true" />
          </Key>
        );
    }
  };

  return (
    <div className="vkb__full">
      {ROWS.map((row, r) => (
        <div key={r} className={`vkb__grid vkb__grid--full${r === 0 ? ' vkb__grid--fn-row' : ''}`}>
          {row.map((def, i) => {
            if ('gap' in def) return <Gap key={`gap${i}`} span={span(def.gap)} />;
            if ('fn' in def) {
              return (
                <Key key={def.fn} label={def.fn} span={4} className="vkb__key--fn" onPress={() => sendKey(def.fn)}>
                  {def.fn}
                </Key>
              );
            }
            if ('special' in def) return special(def.special, def.w);
            const shown = def.upper === undefined && /^[a-z]$/.test(def.char) ? (upperLetters ? def.char.toUpperCase() : def.char) : def.char;
            return (
              <Key key={def.char} label={def.char} span={span(def.w ?? 1)} onPress={() => typeKey(def.char, def.upper)}>
                {def.upper !== undefined && <small className="vkb__upper">{def.upper}</small>}
                <span>{shown}</span>
              </Key>
            );
          })}
        </div>
      ))}
    </div>
  );
}
