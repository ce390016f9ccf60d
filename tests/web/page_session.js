// The page in Debian's chromium, driven by playwright-core, and the
// simulated PC's screens to hold it against.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const { pathToFileURL } = require('url');
const zlib = require('zlib');

const pagePath = process.env.QUORVELT_PAGE;
const chromiumPath = process.env.QUORVELT_CHROMIUM || '/usr/bin/chromium';
const simScreen = process.env.QUORVELT_SIM_SCREEN;
if (!pagePath || !simScreen) throw new Error('QUORVELT_PAGE and QUORVELT_SIM_SCREEN must be set');
const pageUrl = pathToFileURL(pagePath).href;

async function launch() {
  return chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
}

// The simulated PC's screen after the keys (playwright's names).
function simulated(keys) {
  return JSON.parse(execFileSync(simScreen, keys, { encoding: 'utf8' }));
}

// An image of size bytes that no two offsets near the patch share by chance.
function sampleImage(size = 174848) {
  const bytes = Buffer.alloc(size);
  let x = 12345;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

class PageSession {
  constructor(browser) { this.browser = browser; }

  async open(url = pageUrl) {
    this.context = await this.browser.newContext({ acceptDownloads: true });
    this.page = await this.context.newPage();
    this.errors = [];
    this.page.on('pageerror', (e) => this.errors.push(String(e)));
    this.requests = [];
    await this.page.goto(url);
    this.page.on('request', (r) => this.requests.push(r.url()));
    return this;
  }

  async close() { await this.context.close(); }

  async data(name) {
    return this.page.evaluate((n) => document.body.dataset[n], name);
  }

  // Picks the file (the "Disk image" picker) and waits for the program's
  // first wait for a key.
  async pick(name = 'u4c-brit.d64', bytes = sampleImage()) {
    const before = Number((await this.data('waits')) || 0);
    await this.page.setInputFiles('#image', { name, mimeType: 'application/octet-stream', buffer: bytes });
    await this.untilWaitOrEnd(before);
  }

  async untilWaitOrEnd(before) {
    await this.page.waitForFunction(
      (b) => Number(document.body.dataset.waits || 0) > b || document.body.dataset.ended !== undefined,
      before, { timeout: 10000 });
  }

  // Presses one key and waits until the program waits for the next or ends.
  async press(key) {
    const before = Number((await this.data('waits')) || 0);
    await this.page.keyboard.press(key);
    await this.untilWaitOrEnd(before);
  }

  async insertText(text) {
    const before = Number((await this.data('waits')) || 0);
    await this.page.keyboard.insertText(text);
    await this.untilWaitOrEnd(before);
  }

  // The screen as the page shows it in its text element.
  async screen() {
    return this.page.evaluate(() => {
      const element = document.getElementById('screen');
      return {
        rows: element.textContent.split('\n'),
        cursor: element.dataset.cursor.split(',').map(Number),
        shape: Number(element.dataset.shape),
      };
    });
  }

  async ended() {
    await this.page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 10000 });
    return Number(await this.data('ended'));
  }

  async status() { return this.page.textContent('#status'); }

  async download() {
    const [download] = await Promise.all([this.page.waitForEvent('download'), this.page.click('#download')]);
    const stream = await download.createReadStream();
    const chunks = [];
    for await (const chunk of stream) chunks.push(chunk);
    return { name: download.suggestedFilename(), bytes: Buffer.concat(chunks) };
  }
}

// The pixels of a PNG (8-bit RGB or RGBA, as chromium's screenshots are).
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8) throw new Error('not an 8-bit PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, channels, pixels: out };
}

module.exports = { launch, simulated, sampleImage, PageSession, decodePng, pageUrl, pagePath };
