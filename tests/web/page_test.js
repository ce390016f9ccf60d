// The page in a real browser: the dialogue and the editing keys against the
// simulated PC, the picked image patched and downloaded, the reports, the
// break, composed characters, the font on the canvas, runs again, the
// refused names, the short image, and no request after load.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const vm = require('vm');
const { launch, simulated, sampleImage, PageSession, decodePng, pagePath } = require('./page_session');

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function session(url) { return new PageSession(browser).open(url); }

async function assertScreenLikeSim(s, keys, what) {
  const want = simulated(keys);
  const got = await s.screen();
  assert.deepEqual(got.rows, want.rows, `${what}: the rows after ${JSON.stringify(keys)}`);
  assert.deepEqual(got.cursor, want.cursor, `${what}: the cursor after ${JSON.stringify(keys)}`);
  assert.equal(got.shape, want.shape, `${what}: the cursor's shape after ${JSON.stringify(keys)}`);
  assert.equal(Number(await s.data('beeps')), want.beeps, `${what}: the beeps after ${JSON.stringify(keys)}`);
  return want;
}

// Each sequence is typed one key at a time; after each key the page must
// show what the simulated PC shows after the same keys.
const kSequences = {
  'typing and the cursor keys': ['g', 'a', 'm', 'e', 's', '/', 'u', '4', 'ArrowLeft', 'ArrowLeft',
    'Insert', 'x', 'y', 'Insert', 'z', 'Home', 'Delete', 'ArrowRight', 'End', 'Backspace',
    'Control+ArrowLeft', 'Control+ArrowRight', 'Control+Home', 'Control+End'],
  'the keys a browser keeps for itself': ['a', 'b', 'Home', 'Control+t', 'Control+PageUp', 'Control+n',
    'End', 'Control+w', 'Control+PageDown'],
  'Esc, Tab and the function keys': ['a', 'b', 'c', 'Escape', 'd', 'F1', 'F3', 'Tab', 'Shift+Tab',
    'F2', 'x', 'F4', 'b', 'F5', 'F12', 'ArrowUp', 'ArrowDown', 'PageUp', 'Control+PageDown', 'Alt+a'],
  'a line as long as the editor takes': Array(80).fill('k').concat(['Home', 'Control+ArrowRight', 'End']),
  'the prompt\'s own example path': [...'c:\\emulator\\ultima\\u4c-brit.d64', 'Enter'],
  'a missing file': [...'missing.d64', 'Enter'],
};

for (const [name, keys] of Object.entries(kSequences)) {
  test(`the screen after each key: ${name}`, async () => {
    const s = await session();
    await s.pick();
    await assertScreenLikeSim(s, [], name);
    for (let i = 0; i < keys.length; i++) {
      await s.press(keys[i]);
      await assertScreenLikeSim(s, keys.slice(0, i + 1), name);
    }
    assert.deepEqual(s.errors, []);
    await s.close();
  });
}

test('a missing name gives 53, its report, the key prompt, and the status line', async () => {
  const s = await session();
  await s.pick();
  for (const key of [...'missing.d64', 'Enter']) await s.press(key);
  const screen = (await s.screen()).rows.join('\n');
  assert.match(screen, /Datei nicht gefunden in Modul QUORVELT an Adresse/);
  assert.match(screen, /Beliebige Taste zum Fortsetzen drücken/);
  assert.equal(await s.data('ended'), undefined, 'the key prompt waits');
  await s.press('x');
  assert.equal(await s.ended(), 53);
  assert.match(await s.status(), /^Not changed: Datei nicht gefunden \(53\)/);
  await s.page.waitForFunction(() =>
    document.getElementById('announce').textContent === document.getElementById('status').textContent);
  assert.equal(await s.page.isHidden('#download'), true);
  await s.close();
});

test('Enter patches the picked image, and the download differs in 73215..73217 only', async () => {
  const s = await session();
  const image = sampleImage();
  await s.pick('u4c-brit.d64', image);
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.match(await s.status(), /^Patched: the three bytes at 73215\.\.73217 are set to 00 01 02/);
  const { name, bytes } = await s.download();
  assert.equal(name, 'u4c-brit.d64');
  const want = Buffer.from(image);
  want[73215] = 0; want[73216] = 1; want[73217] = 2;
  assert.equal(bytes.length, 174848);
  assert.ok(bytes.equals(want), 'only the three bytes changed');
  await s.close();
});

test('Ctrl+C and Ctrl+Break break off, as on the simulated PC', async () => {
  for (const breakKey of ['Control+c', 'Pause']) {
    const s = await session();
    await s.pick();
    const keys = ['a', 'b', breakKey];
    for (const key of keys) await s.press(key);
    await assertScreenLikeSim(s, keys, breakKey);
    assert.match((await s.screen()).rows.join('\n'), /\*Unterbrochen\*\nBeliebige Taste/);
    await s.press('x');
    assert.equal(await s.ended(), 130, breakKey);
    assert.match(await s.status(), /^Broken off/);
    await s.close();
  }
});

test('composed characters and other layouts come through the text field; those code page 437 lacks are ignored', async () => {
  const s = await session();
  await s.pick();
  const cdp = await s.context.newCDPSession(s.page);
  const before = Number(await s.data('waits'));
  await cdp.send('Input.imeSetComposition', { text: '¨', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: 'ä', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.insertText', { text: 'ä' });
  await s.untilWaitOrEnd(before);
  await s.insertText('ß');
  await s.insertText('€');
  await s.insertText('Ç');
  const row = (await s.screen()).rows[4];
  assert.match(row, /\? äßÇ$/);
  await assertScreenLikeSim(s, ['ä', 'ß', 'Ç'], 'composed');
  await s.close();
});

test('keys of another layout: the letter it gives, not the place of the key', async () => {
  const s = await session();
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
    const before = Number(await s.data('waits'));
    await s.page.evaluate((init) => {
      document.getElementById('keyboard').dispatchEvent(new KeyboardEvent('keydown', { ...init, cancelable: true }));
    }, stroke);
    await s.untilWaitOrEnd(before);
  }
  await assertScreenLikeSim(s, ['ß', 'x', 'Control+a', 'Control+c'], 'other layouts');
  await s.close();
});

// The font as the page ships it, read here on its own.
function shippedFont() {
  const source = fs.readFileSync(path.join(__dirname, '../../src/platform/web/page/font.js'), 'utf8');
  const context = { atob: (b) => Buffer.from(b, 'base64').toString('latin1') };
  vm.runInNewContext(source + '\nthis.font = screenFont;', context);
  return context.font;
}

test('the canvas shows box-drawing glyphs, ß and ü in the shipped font\'s own glyphs', async () => {
  const s = await session();
  await s.page.setViewportSize({ width: 1200, height: 900 });
  await s.page.evaluate(() => { document.getElementById('display').style.cssText = 'width:640px;border:0'; });
  await s.pick();
  const text = '┌─┐│└┘╔═╗║╚╝ßü█▒';
  await s.insertText(text);
  const box = await s.page.locator('#display').boundingBox();
  assert.equal(Math.round(box.width), 640);
  const shot = decodePng(await s.page.screenshot({ clip: { x: box.x, y: box.y, width: 640, height: 400 } }));
  const font = shippedFont();
  const row = 4, first = (await s.screen()).cursor[1] - [...text].length;
  const cursorColumn = (await s.screen()).cursor[1];
  const litRows = async () => {
    const png = decodePng(await s.page.screenshot({ clip: { x: box.x, y: box.y, width: 640, height: 400 } }));
    const rows = [];
    for (let y = 0; y < 16; y++) {
      const at = ((row * 16 + y) * png.width + cursorColumn * 8 + 3) * png.channels;
      if (png.pixels[at] > 0x55) rows.push(y);
    }
    return rows;
  };
  assert.deepEqual(await litRows(), [14, 15], 'overwrite: an underline');
  await s.press('Insert');
  assert.deepEqual(await litRows(), [8, 9, 10, 11, 12, 13, 14, 15], 'insert: the lower half');
  [...text].forEach((c, i) => {
    const byte = font.unicode.indexOf(c.codePointAt(0));
    assert.ok(byte > 0, `${c} is in the font`);
    for (let y = 0; y < 16; y++) {
      for (let x = 0; x < 8; x++) {
        const lit = (font.glyphs[byte * 16 + y] & (0x80 >> x)) !== 0;
        const at = ((row * 16 + y) * shot.width + (first + i) * 8 + x) * shot.channels;
        const bright = shot.pixels[at] > 0x55;
        assert.equal(bright, lit, `${c}: pixel ${x},${y}`);
      }
    }
  });
  await s.close();
});

test('the row of keys types without taking the focus; Alt+Down leaves the screen', async () => {
  const s = await session();
  await s.pick();
  await s.press('a');
  await s.press('b');
  const click = async (label) => {
    const before = Number(await s.data('waits'));
    await s.page.click(`#keys button:text-is("${label}")`);
    await s.untilWaitOrEnd(before);
  };
  await click('Home');
  await click('Ins');
  await s.press('X');
  await click('Ctrl+W');
  await assertScreenLikeSim(s, ['a', 'b', 'Home', 'Insert', 'X', 'Control+w'], 'the row of keys');
  assert.equal(await s.page.evaluate(() => document.activeElement.id), 'keyboard');
  await s.page.keyboard.press('Alt+ArrowDown');
  assert.equal(await s.page.evaluate(() => document.activeElement.id), 'image');
  await s.close();
});

test('keys typed before the program reads them wait in the keyboard buffer', async () => {
  const s = await session();
  await s.page.setInputFiles('#image', { name: 'u4c-brit.d64', mimeType: 'application/octet-stream', buffer: sampleImage() });
  await s.page.keyboard.type('abc');
  await s.page.waitForFunction(() => /\? abc$/.test(document.getElementById('screen').textContent.split('\n')[4]));
  await assertScreenLikeSim(s, ['a', 'b', 'c'], 'typed ahead');
  await s.close();
});

test('a phone\'s keyboard: characters as input, Backspace and Enter as edits of the field', async () => {
  const s = await session();
  await s.pick();
  await s.insertText('xyz');
  const edit = async (inputType) => {
    const before = Number(await s.data('waits'));
    await s.page.evaluate((type) => {
      document.getElementById('keyboard').dispatchEvent(new InputEvent('beforeinput', { inputType: type, cancelable: true }));
    }, inputType);
    await s.untilWaitOrEnd(before);
  };
  await edit('deleteContentBackward');
  await assertScreenLikeSim(s, ['x', 'y', 'z', 'Backspace'], 'soft keyboard');
  await edit('insertLineBreak');
  await assertScreenLikeSim(s, ['x', 'y', 'z', 'Backspace', 'Enter'], 'soft keyboard');
  await s.close();
});

test('a paste types its characters, more than the keyboard buffer holds', async () => {
  const s = await session();
  await s.pick();
  const path = 'c:\\emulator\\ultima\\u4c-brit.d64';
  await s.page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text + '\n');
    document.getElementById('keyboard').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, cancelable: true }));
  }, path);
  await s.page.waitForFunction((text) =>
    document.getElementById('screen').textContent.split('\n')[4].endsWith(text), path);
  await assertScreenLikeSim(s, [...path], 'pasted');
  await s.close();
});

test('after the run, Tab leaves the screen for the page\'s controls', async () => {
  const s = await session();
  await s.pick();
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  await s.page.keyboard.press('Tab');
  assert.notEqual(await s.page.evaluate(() => document.activeElement.id), 'keyboard');
  await s.close();
});

test('on a narrow screen the canvas scales to the width', async () => {
  const s = await session();
  await s.page.setViewportSize({ width: 360, height: 640 });
  const box = await s.page.locator('#display').boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 360, `within the width: ${JSON.stringify(box)}`);
  assert.ok(Math.abs(box.width / box.height - 640 / 400) < 0.05, 'the proportions kept');
  await s.close();
});

test('leaving the page warns while the patched image is not saved', async () => {
  for (const save of [false, true]) {
    const s = await session();
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    if (save) await s.download();
    const dialogs = [];
    s.page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.dismiss(); });
    await s.page.close({ runBeforeUnload: true });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(dialogs, save ? [] : ['beforeunload'], save ? 'saved' : 'not saved');
    await s.close();
  }
});

test('a run again, without a reload, starts afresh; so does a new pick during a run', async () => {
  const s = await session();
  await s.pick();
  for (const key of [...'nope', 'Enter', 'x']) await s.press(key);
  assert.equal(await s.ended(), 53);
  const before = Number(await s.data('waits'));
  await s.page.click('#again');
  await s.untilWaitOrEnd(before);
  await assertScreenLikeSim(s, [], 'run again');
  assert.equal(await s.status(), '');
  await s.press('q');
  await s.pick('u4c-brit.d64', sampleImage());
  await assertScreenLikeSim(s, [], 'new pick during a run');
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('a picked name that the DOS rules refuse is said at once, and Enter still patches it', async () => {
  const s = await session();
  await s.pick('u4c-britannia.d64');
  const note = await s.page.textContent('#name-note');
  assert.match(note, /^"u4c-britannia\.d64": Not a DOS name \(8 characters, a dot and 3 more at most\)\./);
  assert.match(note, /as u4c-brit\.d64 only: press Enter/);
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.equal((await s.download()).name, 'u4c-britannia.d64');
  await s.close();
});

test('a picked name that DOS lets through is a file under that name too', async () => {
  const s = await session();
  await s.pick('mine.d64');
  assert.equal(await s.page.isHidden('#name-note'), true);
  for (const key of [...'mine.d64', 'Enter']) await s.press(key);
  assert.equal(await s.ended(), 0);
  await s.close();
});

// The File System Access API itself needs a person at a file dialog: here a
// stand-in for it records what the page asks of the picked file.
test('the write-back writes the three bytes only, and refuses a file changed since the pick', async () => {
  for (const change of [null, 'size', 'lastModified', 'name']) {
    const s = await session();
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    assert.equal(await s.page.isVisible('#write-back'), true);
    await s.page.evaluate((changed) => {
      window.fileCalls = [];
      const file = { name: picked.name, size: picked.size, lastModified: picked.lastModified };
      if (changed === 'name') file.name = 'other.d64';
      else if (changed) file[changed] += 1;
      window.showOpenFilePicker = async () => [{
        getFile: async () => file,
        requestPermission: async ({ mode }) => { fileCalls.push('permission ' + mode); return 'granted'; },
        createWritable: async ({ keepExistingData }) => {
          fileCalls.push('open keep=' + keepExistingData);
          return {
            write: async ({ type, position, data }) => { fileCalls.push(`${type} ${position} ${[...data]}`); },
            close: async () => { fileCalls.push('close'); },
          };
        },
      }];
    }, change);
    await s.page.click('#write-back');
    await s.page.waitForFunction(() => /written back/i.test(document.getElementById('status').textContent));
    const calls = await s.page.evaluate(() => window.fileCalls);
    if (change) {
      assert.deepEqual(calls, [], change);
      assert.match(await s.status(), /^Not written back: .*changed since the pick/);
    } else {
      assert.deepEqual(calls, ['permission readwrite', 'open keep=true', 'write 73215 0,1,2', 'close']);
      assert.match(await s.status(), /^Written back/);
    }
    await s.close();
  }
});

test('a 100-byte image is extended to 73218 bytes, as on DOS', async () => {
  const s = await session();
  const image = sampleImage(100);
  await s.pick('short.d64', image);
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  const { bytes } = await s.download();
  assert.equal(bytes.length, 73218);
  assert.ok(bytes.subarray(0, 100).equals(image));
  assert.ok(bytes.subarray(100, 73215).every((b) => b === 0));
  assert.deepEqual([...bytes.subarray(73215)], [0, 1, 2]);
  await s.close();
});

test('from a static host: one request for the page and none after it, and the policy forbids them', async () => {
  const html = fs.readFileSync(pagePath);
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    response.writeHead(request.url === '/' ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(request.url === '/' ? html : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const s = await session(`http://127.0.0.1:${server.address().port}/`);
    await s.pick();
    for (const key of [...'x.d64', 'Enter', 'x']) await s.press(key);
    assert.equal(await s.ended(), 53);
    const refused = await s.page.evaluate(async (port) => {
      try { await fetch(`http://127.0.0.1:${port}/leak`); return false; } catch (e) { return true; }
    }, server.address().port);
    assert.equal(refused, true, 'a fetch from the page is refused');
    const policy = await s.page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
    assert.match(policy, /default-src 'none'/);
    assert.match(policy, /connect-src 'none'/);
    assert.deepEqual(s.requests, []);
    assert.deepEqual(served.filter((u) => u !== '/favicon.ico'), ['/']);
    await s.close();
  } finally {
    server.close();
  }
});

test('from file://, with no request after load', async () => {
  const s = await session();
  assert.match(s.page.url(), /^file:\/\//);
  await s.pick();
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  await s.download();
  assert.deepEqual(s.requests.filter((u) => !u.startsWith('blob:')), []);
  assert.deepEqual(s.errors, []);
  await s.close();
});
