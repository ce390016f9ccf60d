// A run in the page from the pick to what the user keeps: the patched
// image's bytes, a short image, runs again, the picked names (refused,
// hostile, DOS ones), the write-back, the warning before leaving, and the
// page from a static host and from file:// without a request, an error or
// a load that its policy refuses.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { test, useBrowser, simulated, visibleAsNative, sampleImage, PageSession, pagePath, engineName } =
  require('./page_session');

useBrowser();

test('Enter patches the picked image, and the saved image differs in 73215..73217 only', async () => {
  const s = await PageSession.open();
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
  assert.deepEqual(await s.troubles(), { errors: [], refused: [] });
  await s.close();
});

test('a 100-byte image is extended to 73218 bytes, as on DOS', async () => {
  const s = await PageSession.open();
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

test('a run again, without a reload, starts afresh; so does a new pick during a run', async () => {
  const s = await PageSession.open();
  await s.pick();
  for (const key of [...'nope', 'Enter', 'x']) await s.press(key);
  assert.equal(await s.ended(), 53);
  await s.click('#again');
  const want = simulated([]);
  assert.deepEqual((await s.screen()).rows, want.rows, 'run again');
  assert.equal(await s.status(), '');
  assert.equal(await s.evaluate(() => document.getElementById('outcome').hidden), true);
  await s.press('q');
  await s.pick('u4c-brit.d64', sampleImage());
  assert.deepEqual((await s.screen()).rows, want.rows, 'new pick during a run');
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.deepEqual((await s.troubles()).errors, []);
  await s.close();
});

test('a picked name that the DOS rules refuse is said at once, and Enter still patches it', async () => {
  const s = await PageSession.open();
  await s.pick('u4c-britannia.d64');
  const note = await s.evaluate(() => document.getElementById('name-note').textContent);
  assert.match(note, /^"u4c-britannia\.d64": Not a DOS name \(8 characters, a dot and 3 more at most\)\./);
  assert.match(note, /as u4c-brit\.d64 only: press Enter/);
  const said = await s.announcements();
  assert.ok(said.some((a) => a.text === note), 'the note is said');
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.equal((await s.download()).name, 'u4c-britannia.d64');
  await s.close();
});

test('a hostile name is shown as the native note shows it, isolated from the text around it', async () => {
  const names = ['evil\u202Ed64.exe', 'a\u2066b\u2069\u200F.d64', 'back\\slash\u0085.d64'];
  for (const name of names) {
    const s = await PageSession.open();
    await s.pick(name);
    const shown = await s.evaluate(() => {
      const bdi = document.querySelector('#name-note bdi');
      return bdi && { text: bdi.textContent, isolated: getComputedStyle(bdi).unicodeBidi };
    });
    assert.ok(shown, `${JSON.stringify(name)}: the name in a <bdi>`);
    assert.equal(shown.text, `"${visibleAsNative(name)}"`, JSON.stringify(name));
    assert.doesNotMatch(shown.text, /[\u202A-\u202E\u2066-\u2069\u200E\u200F\u0080-\u009F]/);
    assert.equal(shown.isolated, 'isolate');
    await s.close();
  }
});

test('a picked name that DOS lets through is a file under that name too', async () => {
  const s = await PageSession.open();
  await s.pick('mine.d64');
  assert.equal(await s.evaluate(() => document.getElementById('name-note').hidden), true);
  for (const key of [...'mine.d64', 'Enter']) await s.press(key);
  assert.equal(await s.ended(), 0);
  await s.close();
});

// The File System Access API itself needs a person at a file dialog (and
// only Chromium has it): here a stand-in for it records what the page asks
// of the picked file.
test('the write-back writes the three bytes only, and refuses a file changed since the pick', async () => {
  for (const change of [null, 'size', 'lastModified', 'name']) {
    const s = await PageSession.open();
    await s.evaluate(() => { window.showOpenFilePicker = async () => window.standIn(); });
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    assert.equal(await s.evaluate(() => !document.getElementById('write-back').hidden), true);
    await s.evaluate((changed) => {
      window.fileCalls = [];
      const file = { name: picked.name, size: picked.size, lastModified: picked.lastModified };
      if (changed === 'name') file.name = 'other.d64';
      else if (changed) file[changed] += 1;
      window.standIn = () => [{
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
    await s.tab.click('#write-back');
    await s.waitFor(() => /written back/i.test(document.getElementById('status').textContent));
    const calls = await s.evaluate(() => window.fileCalls);
    if (change) {
      assert.deepEqual(calls, [], change);
      assert.match(await s.status(), /^Not written back: .*changed since the pick/);
    } else {
      assert.deepEqual(calls, ['permission readwrite', 'open keep=true', 'write 73215 0,1,2', 'close']);
      assert.match(await s.status(), /^Written back: "u4c-brit\.d64" has 00 01 02/);
    }
    await s.close();
  }
});

// The write-back writes where the run's image differs from the file as
// picked: nothing where the bytes were there already, and a lengthened
// file's new end, zeros up to the patch.
test('the write-back writes what the run changed: nothing more, and a new end', async () => {
  const patchedAlready = sampleImage();
  patchedAlready[73215] = 0; patchedAlready[73216] = 1; patchedAlready[73217] = 2;
  const cases = [
    { image: patchedAlready, writes: [] },
    { image: sampleImage(100), writes: [`write 100 ${[...Array(73115).fill(0), 0, 1, 2]}`] },
  ];
  for (const { image, writes } of cases) {
    const s = await PageSession.open();
    await s.evaluate(() => { window.showOpenFilePicker = async () => window.standIn(); });
    await s.pick('u4c-brit.d64', image);
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    await s.evaluate(() => {
      window.fileCalls = [];
      const file = { name: picked.name, size: picked.size, lastModified: picked.lastModified };
      window.standIn = () => [{
        getFile: async () => file,
        requestPermission: async () => 'granted',
        createWritable: async () => ({
          write: async ({ type, position, data }) => { fileCalls.push(`${type} ${position} ${[...data]}`); },
          close: async () => { fileCalls.push('close'); },
        }),
      }];
    });
    await s.tab.click('#write-back');
    await s.waitFor(() => /written back/i.test(document.getElementById('status').textContent));
    assert.deepEqual(await s.evaluate(() => window.fileCalls), [...writes, 'close'], `${image.length} bytes`);
    await s.close();
  }
});

test('leaving the page warns while the patched image is not saved', async () => {
  for (const save of [false, true]) {
    const s = await PageSession.open();
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    if (save) await s.download();
    assert.deepEqual(await s.tab.leave(), save ? [] : ['beforeunload'], save ? 'saved' : 'not saved');
    await s.close();
  }
});

test('after the run, Tab leaves the screen for the page\'s controls', async () => {
  const s = await PageSession.open();
  await s.pick();
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  await s.tab.press('Tab');
  assert.notEqual(await s.evaluate(() => document.activeElement.id), 'keyboard');
  await s.close();
});

// The header lines that the build gives a host (quorvelt-headers.txt).
function hostHeaders() {
  const text = fs.readFileSync(path.join(path.dirname(pagePath), 'quorvelt-headers.txt'), 'utf8');
  return Object.fromEntries(text.trim().split('\n').map((l) => [l.slice(0, l.indexOf(':')), l.slice(l.indexOf(':') + 2)]));
}

test('the host\'s header lines: the page\'s own policy, and no frame may hold the page', async () => {
  const headers = hostHeaders();
  const html = fs.readFileSync(pagePath, 'utf8');
  const meta = /http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)[1];
  assert.equal(headers['Content-Security-Policy'], `${meta}; frame-ancestors 'none'`);
  const server = http.createServer((request, response) => {
    if (request.url === '/holder') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!DOCTYPE html><iframe src="/"></iframe>');
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html', ...headers });
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const port = server.address().port;
    const s = await PageSession.open(`http://127.0.0.1:${port}/`);
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0, 'the page runs under the header');
    assert.deepEqual(await s.troubles(), { errors: [], refused: [] });
    await s.close();
    const holder = await PageSession.open(`http://127.0.0.1:${port}/holder`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const framed = await holder.evaluate(() => {
      const frame = document.querySelector('iframe');
      try { return !!(frame.contentDocument && frame.contentDocument.getElementById('image')); } catch (e) { return false; }
    });
    assert.equal(framed, false, 'the page is not shown inside another');
    await holder.close();
  } finally {
    server.close();
  }
});

test('from a static host: one request for the page and none after it; nothing refused, nothing fetched', async () => {
  const html = fs.readFileSync(pagePath);
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    response.writeHead(request.url === '/' ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(request.url === '/' ? html : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const port = server.address().port;
    const s = await PageSession.open(`http://127.0.0.1:${port}/`);
    await s.pick();
    for (const key of [...'x.d64', 'Enter', 'x']) await s.press(key);
    assert.equal(await s.ended(), 53);
    assert.deepEqual(await s.troubles(), { errors: [], refused: [] }, 'the pick and the run ask for nothing');
    const refused = await s.evaluate(async (p) => {
      try { await fetch(`http://127.0.0.1:${p}/leak`); return false; } catch (e) { return true; }
    }, port);
    assert.equal(refused, true, 'a fetch from the page is refused');
    const policy = await s.evaluate(() =>
      document.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute('content'));
    assert.match(policy, /default-src 'none'/);
    assert.match(policy, /connect-src 'none'/);
    assert.deepEqual(served.filter((u) => u !== '/favicon.ico'), ['/']);
    await s.close();
  } finally {
    server.close();
  }
});

test('from file://, with nothing loaded after the page', async () => {
  const s = await PageSession.open();
  assert.match(await s.evaluate(() => location.href), /^file:\/\//);
  await s.pick();
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  await s.download();
  const loaded = await s.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
  assert.deepEqual(loaded.filter((u) => !u.startsWith('blob:')), []);
  assert.deepEqual(await s.troubles(), { errors: [], refused: [] });
  await s.close();
});

module.exports = { engineName };
