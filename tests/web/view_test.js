// What the page looks like: the outcome in view on every window a user
// has, the screen's scale (whole device pixels, or smooth on a phone) and
// its glyphs as the canvas draws them, a larger screen that follows the
// cursor, and no accessibility violation in any state (axe-core).
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { test, useBrowser, PageSession, rectOf, engineName } = require('./page_session');

useBrowser();

// The page's own rules, read from its scripts as they ship.
function pageScripts() {
  const dir = path.join(__dirname, '../../src/platform/web/page');
  const context = { atob: (b) => Buffer.from(b, 'base64').toString('latin1') };
  vm.runInNewContext(['font.js', 'screen.js'].map((f) => fs.readFileSync(path.join(dir, f), 'utf8')).join('\n') +
    '\nthis.font = screenFont; this.screenScale = screenScale;', context);
  return context;
}
const { font, screenScale } = pageScripts();

// Windows that users have: a small and a large phone (with its soft
// keyboard open: the window loses its lower part), a laptop, a desktop.
const kWindows = [
  { name: 'small phone', width: 320, height: 568, ratio: 2, mobile: true },
  { name: 'phone', width: 390, height: 844, ratio: 3, mobile: true },
  { name: 'phone, keyboard open', width: 390, height: 470, ratio: 3, mobile: true },
  { name: 'laptop', width: 1366, height: 660, ratio: 1 },
  { name: 'desktop', width: 1920, height: 1080, ratio: 1 },
];

function inView(rect, view, what) {
  assert.ok(rect.width > 0 && rect.height > 0, `${what} is shown`);
  assert.ok(rect.y >= 0 && rect.y + rect.height <= view.height + 0.5 && rect.x >= 0 && rect.x + rect.width <= view.width + 0.5,
    `${what} in view: ${JSON.stringify(rect)} in ${view.width}x${view.height}`);
}

for (const view of kWindows) {
  test(`${view.name} (${view.width}x${view.height}): the outcome and the download in view after Enter, the screen within the width`, async () => {
    const s = await PageSession.open(undefined, view);
    await s.pick();
    await s.press('Enter');
    assert.equal(await s.ended(), 0);
    await s.waitFor(() => !document.getElementById('download').hidden);
    const viewport = await s.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    assert.deepEqual(viewport, { width: view.width, height: view.height });
    inView(await rectOf(s, '#status'), viewport, 'the status line');
    inView(await rectOf(s, '#download'), viewport, 'the download');
    const canvas = await rectOf(s, '#display');
    assert.ok(canvas.x >= 0 && canvas.x + canvas.width <= view.width, `the screen within the width: ${JSON.stringify(canvas)}`);
    assert.ok(Math.abs(canvas.width / canvas.height - 640 / 400) < 0.01, 'the proportions kept');
    // The scale that the page's rule gives for this window: whole device
    // pixels per font pixel, or smooth where the room is too small for one
    // CSS pixel per font pixel.
    const { ratio, scale, smooth } = await s.evaluate(() => ({
      ratio: devicePixelRatio, scale: Number(document.getElementById('display').dataset.scale),
      smooth: document.getElementById('display').classList.contains('smooth') }));
    assert.ok(Math.abs(canvas.width - 640 * scale) < 0.01);
    if (smooth) {
      assert.ok(scale < 1 || Math.floor(scale * ratio) / ratio < 1, `smooth only where whole pixels cannot be: ${scale}`);
      assert.ok(scale >= 0.44, `legible: ${scale} CSS pixels per font pixel`);
    } else {
      assert.equal(Math.abs(scale * ratio - Math.round(scale * ratio)) < 1e-6, true, `whole device pixels: ${scale} at ${ratio}`);
      assert.ok(scale >= 1);
    }
    await s.close();
  });
}

test('the scale: whole device pixels where the room has one CSS pixel per font pixel, smooth below', () => {
  const cases = [
    // room, device pixels per CSS pixel, zoom: the scale, smooth
    [{ width: 950, height: 500 }, 1, 1, 1, false],       // a laptop: 1.49 would double some columns
    [{ width: 1880, height: 900 }, 1, 1, 2, false],
    [{ width: 1400, height: 700 }, 2, 1, 1.5, false],     // three device pixels per font pixel
    [{ width: 1000, height: 700 }, 1.25, 1, 1000 / 640, true],  // one device pixel would be less than one CSS pixel
    [{ width: 1100, height: 700 }, 1.25, 1, 1.6, false],
    [{ width: 360, height: 600 }, 3, 1, 360 / 640, true], // a phone: fills its width
    [{ width: 360, height: 600 }, 3, 2, 1, false],        // made larger: twice the width, the box scrolls
    [{ width: 360, height: 600 }, 3, 4, 2, false],
    [{ width: 640, height: 400 }, 1, 1, 1, false],
    [{ width: 639, height: 400 }, 1, 1, 639 / 640, true],
  ];
  for (const [room, ratio, zoom, scale, smooth] of cases) {
    const got = screenScale(room, ratio, zoom);
    assert.ok(Math.abs(got.scale - scale) < 1e-9 && got.smooth === smooth,
      `${JSON.stringify(room)} at ${ratio}, zoom ${zoom}: ${JSON.stringify(got)}, not ${scale} ${smooth}`);
  }
});

// Each font pixel as one square of device pixels, lit where the shipped
// font's glyph is: box-drawing lines single and double, the triangles,
// letters, blocks; and the cursor's two shapes.
test('the canvas draws the shipped font\'s own glyphs on whole device pixels, and the cursor\'s shapes', async () => {
  const ratios = engineName === 'webkit' ? [1] : [1, 2];  // WebKitGTK's driver sets no device pixel ratio
  for (const ratio of ratios) {
    const s = await PageSession.open(undefined, { width: 1366, height: 660, ratio });
    await s.pick();
    const text = '┌─┐│└┘╔═╗║╚╝╒╕╓╖╟╢╤╧╪╫ßü█▒↑↓';
    await s.insertText(text);
    const canvas = await rectOf(s, '#display');
    const scale = Number(await s.evaluate(() => document.getElementById('display').dataset.scale));
    const pixel = scale * ratio;  // device pixels per font pixel
    assert.equal(pixel, Math.round(pixel), `whole device pixels at ${ratio}`);
    const shot = async () => s.tab.shot({ x: canvas.x, y: canvas.y, width: canvas.width, height: canvas.height });
    // The font pixel x, y of cell column, row: lit, dark, or mixed (not one
    // colour over its square of device pixels).
    const look = (png, column, row, x, y) => {
      let lit = 0;
      for (let dy = 0; dy < pixel; dy++) {
        for (let dx = 0; dx < pixel; dx++) {
          const at = (((row * 16 + y) * pixel + dy) * png.width + (column * 8 + x) * pixel + dx) * png.channels;
          if (png.pixels[at] > 0x55) lit++;
        }
      }
      return lit === 0 ? false : lit === pixel * pixel ? true : 'mixed';
    };
    const { cursor } = await s.screen();
    const row = 4, first = cursor[1] - [...text].length;
    let png = await shot();
    [...text].forEach((c, i) => {
      const byte = font.unicode.indexOf(c.codePointAt(0));
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 8; x++) {
          const want = (font.glyphs[byte * 16 + y] & (0x80 >> x)) !== 0;
          assert.equal(look(png, first + i, row, x, y), want, `${c} at ${ratio}: pixel ${x},${y}`);
        }
      }
    });
    const litRows = (image) => [...Array(16).keys()].filter((y) => look(image, cursor[1], row, 3, y) === true);
    assert.deepEqual(litRows(png), [14, 15], 'overwrite: an underline');
    await s.press('Insert');
    png = await shot();
    assert.deepEqual(litRows(png), [8, 9, 10, 11, 12, 13, 14, 15], 'insert: the lower half');
    await s.close();
  }
});

test('Larger makes the screen larger than the window, which scrolls to keep the cursor in view; Smaller makes it fit again', async () => {
  const s = await PageSession.open(undefined, { width: 390, height: 844, ratio: 3, mobile: true });
  await s.evaluate(() => localStorage.removeItem('quorvelt-zoom'));
  await s.pick();
  const width = async () => (await rectOf(s, '#display')).width;
  const fitted = await width();
  await s.tab.click('#larger');
  await s.tab.click('#larger');
  assert.ok(await width() >= fitted * 1.5, 'larger');
  assert.ok(await s.evaluate(() => document.getElementById('frame').scrollWidth > innerWidth), 'larger than the window');
  for (let i = 0; i < 30; i++) await s.press('w');
  const { cell, frame } = await s.evaluate(() => {
    const box = document.getElementById('frame').getBoundingClientRect();
    const canvas = document.getElementById('display').getBoundingClientRect();
    const column = screen.cursor.column;
    return { cell: canvas.left + (column + 0.5) * canvas.width / 80, frame: { left: box.left, right: box.right } };
  });
  assert.ok(cell > frame.left && cell < frame.right, `the cursor's cell ${cell} in the box ${JSON.stringify(frame)}`);
  assert.equal(await s.evaluate(() => document.activeElement.id), 'keyboard');
  await s.tab.click('#smaller');
  await s.tab.click('#smaller');
  assert.ok(Math.abs(await width() - fitted) < 0.5);
  assert.equal(await s.evaluate(() => document.getElementById('smaller').disabled), true);
  await s.close();
});

// axe-core in the page, in each state of a run.
async function violations(s) {
  if (!(await s.evaluate(() => !!window.axe)))
    await s.tab.addScript(fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
  return s.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

test('no accessibility violation in any state: start, prompt, report, key prompt, ended', async () => {
  const s = await PageSession.open();
  assert.deepEqual(await violations(s), [], 'start');
  await s.pick('u4c-britannia.d64');
  assert.deepEqual(await violations(s), [], 'the prompt, with the note of a refused name');
  for (const key of [...'missing.d64', 'Enter']) await s.press(key);
  assert.deepEqual(await violations(s), [], 'the report and the key prompt');
  await s.press('x');
  assert.equal(await s.ended(), 53);
  assert.deepEqual(await violations(s), [], 'ended after a report');
  await s.click('#again');
  await s.press('Enter');
  assert.equal(await s.ended(), 0);
  assert.deepEqual(await violations(s), [], 'ended, patched');
  await s.close();
});
