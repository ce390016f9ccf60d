// The dialogue in the page, key by key against the simulated PC: the
// editing keys, the line in the field, the keys a browser keeps, the
// reports, the break and the key prompt as a screen reader hears them,
// composed text, other layouts, a phone's keyboard, a paste, keys typed
// ahead, and the row of keys from a pointer and from the keyboard.
'use strict';
const assert = require('node:assert/strict');
const { test, useBrowser, simulated, PageSession } = require('./page_session');

useBrowser();

// Where the line editor starts on the simulated screen: behind the prompt.
const kLineStart = 4 * 80 + 41;

// The line being edited as the field should hold it: the screen's cells
// from the line's start, without the blanks behind it but up to the cursor.
function lineOf(want) {
  const cells = want.rows.map((r) => r.padEnd(80, ' ')).join('');
  const cursor = want.cursor[0] * 80 + want.cursor[1] - kLineStart;
  return { value: cells.slice(kLineStart, kLineStart + 255).replace(/ +$/, '').padEnd(cursor, ' '), cursor };
}

async function assertScreenLikeSim(s, keys, what) {
  const want = simulated(keys);
  const got = await s.screen();
  const after = `${what}: after ${JSON.stringify(keys)}`;
  assert.deepEqual(got.rows, want.rows, `${after}: the rows`);
  assert.deepEqual(got.cursor, want.cursor, `${after}: the cursor`);
  assert.equal(got.shape, want.shape, `${after}: the cursor's shape`);
  assert.equal(Number(await s.data('beeps')), want.beeps, `${after}: the beeps`);
  if (want.status === null && (want.shape === 2 || want.shape === 3)) {
    const line = lineOf(want);
    assert.equal(got.field.value, line.value, `${after}: the line in the field`);
    assert.deepEqual([got.field.start, got.field.end], [line.cursor, line.cursor], `${after}: the field's cursor`);
  }
  return want;
}

// Each sequence is typed one key at a time; after each key the page must
// show what the simulated PC shows after the same keys, and the screen
// keeps the focus.
const kSequences = {
  'typing and the cursor keys': ['g', 'a', 'm', 'e', 's', '/', 'u', '4', 'ArrowLeft', 'ArrowLeft',
    'Insert', 'x', 'y', 'Insert', 'z', 'Home', 'Delete', 'ArrowRight', 'End', 'Backspace',
    'Control+ArrowLeft', 'Control+ArrowRight', 'Control+Home', 'Control+End'],
  'the keys a browser keeps for itself': ['a', 'b', 'Home', 'Control+t', 'Control+PageUp', 'Control+n',
    'End', 'Control+w', 'Control+PageDown'],
  'Esc, Tab, Shift+Tab and the function keys': ['a', 'b', 'c', 'Escape', 'd', 'F1', 'F3', 'Tab', 'Shift+Tab',
    'F2', 'x', 'F4', 'b', 'F5', 'F12', 'ArrowUp', 'ArrowDown', 'PageUp', 'Control+PageDown', 'Alt+a'],
  'a line as long as the editor takes': Array(80).fill('k').concat(['Home', 'Control+ArrowRight', 'End']),
  'the prompt\'s own example path': [...'c:\\emulator\\ultima\\u4c-brit.d64', 'Enter'],
};
for (const [name, keys] of Object.entries(kSequences)) {
  test(`the screen and the line after each key: ${name}`, async () => {
    const s = await PageSession.open();
    await s.pick();
    await assertScreenLikeSim(s, [], name);
    for (let i = 0; i < keys.length; i++) {
      const key = keys[i];
      await s.press(key);
      await assertScreenLikeSim(s, keys.slice(0, i + 1), name);
      if (!(await s.data('ended'))) assert.equal((await s.screen()).focus, 'keyboard', `${key} keeps the focus`);
    }
    assert.deepEqual((await s.troubles()).errors, []);
    await s.close();
  });
}

test('a missing name: its report and the key prompt are said when they appear, in German; then the status', async () => {
  const s = await PageSession.open();
  await s.pick();
  let said = await s.announcements();
  assert.match(said[0].text, /^WARNING !! this CHNGES[^]*\(e\.g\. c:\\emulator\\ultima\\u4c-brit\.d64 \)\?$/);
  assert.equal(said[0].lang, 'en');
  for (const key of [...'missing.d64']) await s.press(key);
  assert.equal((await s.announcements()).length, said.length, 'the typed line is the field\'s, not said again');
  await s.press('Enter');
  const screen = (await s.screen()).rows.join('\n');
  assert.match(screen, /Datei nicht gefunden in Modul QUORVELT an Adresse/);
  assert.match(screen, /Beliebige Taste zum Fortsetzen drücken/);
  assert.equal(await s.data('ended'), null, 'the key prompt waits');
  said = await s.announcements();
  const last = said[said.length - 1];
  assert.match(last.text, /^Datei nicht gefunden in Modul QUORVELT an Adresse [0-9A-F]{4}:[0-9A-F]{4}\nBeliebige Taste zum Fortsetzen drücken$/);
  assert.equal(last.lang, 'de');
  assert.equal(await s.evaluate(() => document.getElementById('keyboard').value), '', 'no line is edited now');
  await s.press('x');
  assert.equal(await s.ended(), 53);
  assert.match(await s.status(), /^Not changed: Datei nicht gefunden \(53\)/);
  said = await s.announcements();
  assert.equal(said[said.length - 1].text, await s.status());
  assert.deepEqual(said[said.length - 1].german, ['Datei nicht gefunden']);
  await s.close();
});

test('Ctrl+C and Ctrl+Break break off, as on the simulated PC, and the break is said', async () => {
  for (const breakKey of ['Control+c', 'Pause']) {
    const s = await PageSession.open();
    await s.pick();
    const keys = ['a', 'b', breakKey];
    for (const key of keys) await s.press(key);
    await assertScreenLikeSim(s, keys, breakKey);
    assert.match((await s.screen()).rows.join('\n'), /\*Unterbrochen\*\nBeliebige Taste/);
    const said = await s.announcements();
    assert.deepEqual(said[said.length - 1], {
      text: '*Unterbrochen*\nBeliebige Taste zum Fortsetzen drücken', lang: 'de', german: [] }, breakKey);
    await s.press('x');
    assert.equal(await s.ended(), 130, breakKey);
    assert.match(await s.status(), /^Broken off/);
    await s.close();
  }
});

test('Shift+Tab that the engine leaves unidentified is still Shift+Tab: a beep, and the focus stays', async () => {
  const s = await PageSession.open();
  await s.pick();
  await s.press('a');
  await s.step(() => s.evaluate(() => {
    document.getElementById('keyboard').dispatchEvent(new KeyboardEvent('keydown',
      { key: 'Unidentified', code: 'Tab', shiftKey: true, cancelable: true, bubbles: true }));
  }));
  await assertScreenLikeSim(s, ['a', 'Shift+Tab'], 'unidentified Shift+Tab');
  assert.equal((await s.screen()).focus, 'keyboard');
  await s.close();
});

test('a composition is drawn where it will land while it goes on, and typed when it is committed', async () => {
  const s = await PageSession.open();
  await s.pick();
  await s.press('a');
  await s.compose(['¨', 'ü']);
  // The cell behind the cursor shows the composed letter, the screen's
  // cells are still the line's.
  const cell = await s.evaluate(() => ({ drawn: screen.drawn[4 * 80 + 42] & 0xff, text: screen.rowText(4).slice(41, 44) }));
  assert.equal(cell.drawn, 0x81, 'ü (81h) drawn at the cursor while composed');
  assert.equal(cell.text, 'a  ');
  const before = await s.waits();
  await s.compose([], 'ü');
  await s.untilWaitOrEnd(before);
  await s.insertText('ß');
  await s.insertText('€');
  await s.insertText('Ç');
  await assertScreenLikeSim(s, ['a', 'ü', 'ß', 'Ç'], 'composed');
  assert.equal(await s.evaluate(() => screen.overlay), null);
  await s.close();
});

test('keys of another layout: the letter it gives, not the place of the key', async () => {
  const s = await PageSession.open();
  await s.pick();
  // French AZERTY: "a" where US has Q; German: "ß" where US has "-";
  // Dvorak: "c" where US has I.
  const strokes = [
    { key: 'ß', code: 'Minus' },
    { key: 'x', code: 'KeyB' },
    { key: 'a', code: 'KeyQ', ctrlKey: true },
    { key: 'c', code: 'KeyI', ctrlKey: true },
  ];
  for (const stroke of strokes) {
    await s.step(() => s.evaluate((init) => {
      document.getElementById('keyboard').dispatchEvent(new KeyboardEvent('keydown', { ...init, cancelable: true }));
    }, stroke));
  }
  await assertScreenLikeSim(s, ['ß', 'x', 'Control+a', 'Control+c'], 'other layouts');
  await s.close();
});

test('the row of keys: a pointer types without taking the focus; from the keyboard, Alt+Down, the arrows and Enter', async () => {
  const s = await PageSession.open();
  await s.pick();
  await s.press('a');
  await s.press('b');
  const button = (label) => `#keys button[data-label="${label}"]`;
  await s.evaluate(() => document.querySelectorAll('#keys button').forEach((b) => { b.dataset.label = b.textContent; }));
  await s.click(button('Home'));
  await s.click(button('Ins'));
  await s.press('X');
  await s.click(button('Ctrl+W'));
  await s.click(button('⌫'));
  const keys = ['a', 'b', 'Home', 'Insert', 'X', 'Control+w', 'Backspace'];
  await assertScreenLikeSim(s, keys, 'the row of keys');
  assert.equal((await s.screen()).focus, 'keyboard');
  // Without a pointer: Alt+Down to the row, Right to the next key, Enter
  // types it and comes back; Esc comes back without a key.
  await s.tab.press('Alt+ArrowDown');
  const focused = () => s.evaluate(() => document.activeElement.textContent || document.activeElement.id);
  assert.equal(await focused(), 'Ins', 'the row\'s first key');
  for (let i = 0; i < 11; i++) await s.tab.press('ArrowRight');
  assert.equal(await focused(), 'Ctrl+T');
  await s.press('Enter');
  keys.push('Control+t');
  await assertScreenLikeSim(s, keys, 'Ctrl+T from the keyboard');
  assert.equal((await s.screen()).focus, 'keyboard');
  await s.tab.press('Alt+ArrowDown');
  assert.equal(await focused(), 'Ctrl+T', 'the row remembers its key');
  await s.tab.press('Escape');
  assert.equal((await s.screen()).focus, 'keyboard');
  await assertScreenLikeSim(s, keys, 'Esc in the row is no key');
  await s.close();
});

test('keys typed before the program reads them wait in the keyboard buffer', async () => {
  const s = await PageSession.open();
  await s.tab.pickFile('#image', 'u4c-brit.d64', require('./page_session').sampleImage());
  for (const key of 'abc') await s.tab.press(key);
  await s.waitFor(() => /\? abc$/.test(document.getElementById('screen').textContent.split('\n')[4]));
  await assertScreenLikeSim(s, ['a', 'b', 'c'], 'typed ahead');
  await s.close();
});

test('a phone\'s keyboard: characters, Backspace, Delete and Enter as edits of the field', async () => {
  const s = await PageSession.open();
  await s.pick();
  await s.insertText('xyz');
  const edit = (inputType) => s.step(() => s.evaluate((type) => {
    document.getElementById('keyboard').dispatchEvent(new InputEvent('beforeinput', { inputType: type, cancelable: true }));
  }, inputType));
  await edit('deleteContentBackward');
  await assertScreenLikeSim(s, ['x', 'y', 'z', 'Backspace'], 'soft keyboard');
  await s.press('Home');
  await edit('deleteContentForward');
  await assertScreenLikeSim(s, ['x', 'y', 'z', 'Backspace', 'Home', 'Delete'], 'soft keyboard');
  // A correction that the keyboard makes in the field itself: the line
  // becomes what the field shows.
  await s.step(() => s.evaluate(() => {
    const field = document.getElementById('keyboard');
    field.value = 'yes';
    field.dispatchEvent(new InputEvent('input', { inputType: 'insertReplacementText', bubbles: true }));
  }));
  await s.waitFor(() => document.getElementById('keyboard').value === 'yes');
  await edit('insertLineBreak');
  assert.match((await s.screen()).rows[4], /\? yes$/);
  await s.close();
});

test('a paste types its characters, more than the keyboard buffer holds', async () => {
  const s = await PageSession.open();
  await s.pick();
  const path = 'c:\\emulator\\ultima\\u4c-brit.d64';
  // The clipboard's text as a paste event carries it (an engine's own
  // DataTransfer is read-only in some).
  await s.evaluate((text) => {
    const paste = new ClipboardEvent('paste', { cancelable: true });
    Object.defineProperty(paste, 'clipboardData', { value: { getData: (type) => (type === 'text/plain' ? text + '\n' : '') } });
    document.getElementById('keyboard').dispatchEvent(paste);
  }, path);
  await s.waitFor((text) => document.getElementById('screen').textContent.split('\n')[4].endsWith(text), path);
  await assertScreenLikeSim(s, [...path], 'pasted');
  await s.close();
});
