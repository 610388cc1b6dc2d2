import { CornerDownLeft, Delete } from 'lucide-react';
import { clearField, deleteBackward, insertText, pressEnter } from './editing';
import { ownInputMode } from './fields';
import { Key } from './Key';
import { keyboardPage } from './state';

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0'];

/** The number pad; "." only for a field whose own inputmode is "decimal". */
export function NumericPad() {
  const target = keyboardPage.target;
  const decimal = target !== null && (ownInputMode(target) ?? '').trim().toLowerCase() === 'decimal';
  return (
    <div className="vkb__pad">
      <div className="vkb__grid vkb__grid--pad">
        {DIGITS.map((d) => (
          <Key key={d} label={d} span={1} onPress={() => insertText(d)}>
            {d}
          </Key>
        ))}
        <Key label="Backspace" span={1} className="vkb__key--fn" onPress={deleteBackward}>
          <Delete aria-hidden="true" />
        </Key>
        <Key label="Clear" span={1} className="vkb__key--amber" onPress={clearField}>
          CLEAR
        </Key>
      </div>
      <div className="vkb__grid vkb__grid--pad-wide">
        {decimal && (
          <Key label="Decimal point" span={1} onPress={() => insertText('.')}>
            .
          </Key>
        )}
        <Key label="Enter" span={decimal ? 1 : 2} className="vkb__key--amber" onPress={pressEnter}>
          <CornerDownLeft aria-hidden="true" /> Enter
        </Key>
      </div>
    </div>
  );
}
