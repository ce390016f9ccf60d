// The PC's keys from the browser's key events, as the numbers the program
// reads (src/platform/web/web_keys.h): bits 0-20 a character, 21-23 the
// modifiers (1 Shift, 2 Ctrl, 4 Alt), 24-31 a named key or 0.
'use strict';

const WebKey = {
  Break: 1, Home: 2, End: 3, Left: 4, Right: 5, Up: 6, Down: 7, Insert: 8, Delete: 9,
  PageUp: 10, PageDown: 11, Tab: 12, PrintScreen: 13, F1: 14, Symbol: 26, Other: 27,
};

function webKey(name, character, modifiers) {
  return ((name << 24) | ((modifiers & 7) << 21) | (character & 0x1fffff)) >>> 0;
}

const webChar = (c) => webKey(0, c, 0);

const namedKeys = {
  Home: WebKey.Home, End: WebKey.End, ArrowLeft: WebKey.Left, ArrowRight: WebKey.Right,
  ArrowUp: WebKey.Up, ArrowDown: WebKey.Down, Insert: WebKey.Insert, Delete: WebKey.Delete,
  PageUp: WebKey.PageUp, PageDown: WebKey.PageDown, PrintScreen: WebKey.PrintScreen,
  Pause: WebKey.Break, Cancel: WebKey.Break,
};

// Keys without a character, by their place on the keyboard.
const namedCodes = Object.fromEntries([
  ...Object.keys(namedKeys), 'Tab', 'Enter', 'Backspace', 'Escape',
  ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
].map((name) => [name, name]).concat([['NumpadEnter', 'Enter']]));

// The key's letter, digit, '-' or '=' by its place on the keyboard.
function symbolOf(code) {
  let m = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  return { Minus: '-', Equal: '=' }[code] || null;
}

// The PC key of a keydown event; null for one that is not the program's
// (a character that the text field's input gives, a modifier alone).
function keyOfEvent(event) {
  const shift = event.shiftKey, ctrl = event.ctrlKey, alt = event.altKey;
  const altGraph = event.getModifierState && event.getModifierState('AltGraph');
  const modifiers = (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0);
  // Some engines leave a key unidentified with a modifier held (WebKitGTK
  // sends Shift+Tab so): the key's place names it then, where it is a key
  // without a character.  A phone's keyboard names neither: its text comes
  // through the field's input.
  const key = event.key === 'Unidentified' ? (namedCodes[event.code] || 'Unidentified') : event.key;
  if (key in namedKeys) {
    if (key === 'Cancel' || key === 'Pause') return webKey(WebKey.Break, 0, 0);
    return webKey(namedKeys[key], 0, modifiers);
  }
  const f = /^F([1-9]|1[0-2])$/.exec(key);
  if (f) return webKey(WebKey.F1 + Number(f[1]) - 1, 0, modifiers);
  if (key === 'Enter') return webChar(ctrl ? 0x0a : 0x0d);
  if (key === 'Backspace') return webChar(0x08);
  if (key === 'Escape') return webChar(0x1b);
  if (key === 'Tab') return shift ? webKey(WebKey.Tab, 0, modifiers) : webChar(0x09);
  if (altGraph) return null;  // a character of the layout: the input gives it
  if (ctrl && !alt) {
    // The layout's letter makes the control character; the place on the
    // keyboard where the key gives no letter.
    const symbol = /^[a-z]$/i.test(key) ? key.toUpperCase() : symbolOf(event.code);
    if (symbol === 'C') return webKey(WebKey.Break, 0, 0);
    if (symbol && symbol >= 'A' && symbol <= 'Z') return webChar(symbol.charCodeAt(0) - 0x40);
    if (symbol === '6') return webChar(0x1e);
    if (symbol === '-') return webChar(0x1f);
    if (symbol) return webKey(WebKey.Symbol, symbol.charCodeAt(0), modifiers);
    const control = { BracketLeft: 0x1b, Backslash: 0x1c, BracketRight: 0x1d }[event.code];
    if (control) return webChar(control);
    return key.length === 1 ? webKey(WebKey.Other, 0, modifiers) : null;
  }
  if (alt && !ctrl) {
    const symbol = symbolOf(event.code);
    if (symbol) return webKey(WebKey.Symbol, symbol.charCodeAt(0), modifiers);
    return key.length === 1 ? webKey(WebKey.Other, 0, modifiers) : null;
  }
  // One character: the key's own (composed ones come through the input).
  if ([...key].length === 1) return webChar(key.codePointAt(0));
  return null;
}
