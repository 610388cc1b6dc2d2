// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { installAutocompleteOff, makeDoubleClickGuard } from './pageBehaviours';

function setup() {
  document.body.innerHTML = `
    <form><button id="submit" type="submit"><span id="inner">Pay</span></button></form>
    <button id="other" data-once type="button">Print</button>
    <button id="plain" type="button">Plain</button>
    <div id="role" role="button" data-once>Go</div>`;
  const guard = makeDoubleClickGuard();
  const clicked = vi.fn();
  document.addEventListener('click', guard, true);
  document.addEventListener('click', (e) => clicked((e.target as Element).id));
  const click = (id: string, at: number) => {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'timeStamp', { value: at });
    document.getElementById(id)!.dispatchEvent(event);
    return !event.defaultPrevented;
  };
  return { click, clicked, done: () => document.removeEventListener('click', guard, true) };
}

describe('double-click guard', () => {
  it.each<[string, [string, number][], boolean[]]>([
    ['second click 300 ms later is blocked', [['submit', 1000], ['submit', 1300]], [true, false]],
    ['a click 700 ms later passes', [['submit', 1000], ['submit', 1700]], [true, true]],
    ['a blocked click does not move the window', [['submit', 1000], ['submit', 1300], ['submit', 1800]], [true, false, true]],
    ['another guarded click in between resets it', [['submit', 1000], ['other', 1100], ['submit', 1200]], [true, true, true]],
    ['clicks inside the button count for the button', [['inner', 1000], ['submit', 1200]], [true, false]],
    ['role buttons with data-once are guarded', [['role', 1000], ['role', 1100]], [true, false]],
    ['unguarded elements are never blocked', [['plain', 1000], ['plain', 1010]], [true, true]],
    ['unguarded clicks change nothing', [['submit', 1000], ['plain', 1100], ['submit', 1200]], [true, true, false]],
  ])('%s', (_name, clicks, passes) => {
    const { click, clicked, done } = setup();
    expect(clicks.map(([id, at]) => click(id, at))).toEqual(passes);
    expect(clicked).toHaveBeenCalledTimes(passes.filter(Boolean).length);
    done();
  });
});

describe('autocomplete off', () => {
  it('marks text-like fields, now and when added, and leaves the rest alone', async () => {
    document.body.innerHTML = `
      <input id="a"><input id="b" type="password"><input id="c" type="checkbox">
      <input id="d" autocomplete="username"><input id="e" list="l"><textarea id="f"></textarea>`;
    const observer = installAutocompleteOff(document);
    const added = document.createElement('div');
    added.innerHTML = '<input id="g" type="email"><input id="h" type="date">';
    document.body.appendChild(added);
    await new Promise((r) => setTimeout(r, 0));
    const ac = (id: string) => document.getElementById(id)!.getAttribute('autocomplete');
    expect(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map(ac)).toEqual([
      'off',
      'off',
      null,
      'username',
      null,
      'off',
      'off',
      null,
    ]);
    observer.disconnect();
  });
});
