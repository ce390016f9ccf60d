// The three browser engines that Debian has, each driven by its own client,
// behind the one small interface that the page's tests use:
//   chromium  Debian's chromium, through playwright-core;
//   firefox   Debian's firefox-esr, through puppeteer-core (WebDriver BiDi);
//   webkit    Debian's MiniBrowser (WebKitGTK), through WebKitWebDriver and
//             selenium-webdriver, on a virtual X display (Xvfb).
// QUORVELT_ENGINE names the engine (chromium when unset).
//
// A tab: goto(url, { width, height, ratio, mobile }), evaluate(fn, arg),
// waitFor(fn, arg), press(key) with playwright's key names ("a",
// "Control+ArrowLeft", "Shift+Tab", "Pause"), pickFile(selector, name,
// bytes), click(selector), shot(rect): the pixels of a rectangle of the
// viewport, download(selector): the file a click saves (null where the
// engine's driver cannot catch a download), leave(): the prompts that
// leaving the page brings, close().
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { pathToFileURL } = require('url');
const { decodePng } = require('./png');

const engineName = process.env.QUORVELT_ENGINE || 'chromium';
const chromiumPath = process.env.QUORVELT_CHROMIUM || '/usr/bin/chromium';
const firefoxPath = process.env.QUORVELT_FIREFOX || '/usr/bin/firefox-esr';
const miniBrowserPath = process.env.QUORVELT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const webDriverPath = process.env.QUORVELT_WEBKITWEBDRIVER || '/usr/bin/WebKitWebDriver';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'quorvelt-page-'));

function splitKey(key) {
  const parts = key.length > 1 ? key.split('+') : [key];
  if (parts[parts.length - 1] === '') parts.splice(-2, 2, '+');
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] };
}

// Polls fn in the page until it gives a true value.
async function poll(tab, fn, arg, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await tab.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${fn}`);
    await sleep(15);
  }
}

// The errors and refused loads that the page meets, seen from inside it.
function watchPage() {
  if (window.quorveltWatched) return;
  window.quorveltWatched = { errors: [], refused: [] };
  addEventListener('error', (e) => quorveltWatched.errors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => quorveltWatched.errors.push(String(e.reason)));
  document.addEventListener('securitypolicyviolation', (e) =>
    quorveltWatched.refused.push(`${e.violatedDirective} ${e.blockedURI}`.slice(0, 120)));
}

// ------------------------------------------------------------ chromium

const chromium = {
  name: 'chromium',
  async launch() {
    const { chromium: driver } = require('playwright-core');
    const browser = await driver.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
    return {
      async newTab() {
        const tab = {
          engine: 'chromium',
          errors: [],
          async goto(url, view = {}) {
            if (this.context) await this.context.close();
            this.context = await browser.newContext({
              acceptDownloads: true,
              viewport: { width: view.width || 1280, height: view.height || 900 },
              deviceScaleFactor: view.ratio || 1, isMobile: !!view.mobile, hasTouch: !!view.mobile,
            });
            this.page = await this.context.newPage();
            this.page.on('pageerror', (e) => this.errors.push(String(e)));
            await this.page.goto(url);
            await this.page.evaluate(watchPage);
          },
          evaluate(fn, arg) { return this.page.evaluate(fn, arg); },
          addScript(source) { return this.page.evaluate(source + '\n;0'); },
          waitFor(fn, arg, timeout = 10000) { return poll(this, fn, arg, timeout); },
          press(key) { return this.page.keyboard.press(key); },
          pickFile(selector, name, bytes) {
            return this.page.setInputFiles(selector, { name, mimeType: 'application/octet-stream', buffer: bytes });
          },
          click(selector) { return this.page.click(selector); },
          async tap(selector) { await this.page.tap(selector); },
          async shot(rect) { return decodePng(await this.page.screenshot({ clip: rect })); },
          async download(selector) {
            const [download] = await Promise.all([this.page.waitForEvent('download'), this.page.click(selector)]);
            const chunks = [];
            for await (const chunk of await download.createReadStream()) chunks.push(chunk);
            return { name: download.suggestedFilename(), bytes: Buffer.concat(chunks) };
          },
          // A real input method's composition, through the DevTools protocol.
          async compose(steps, commit) {
            const cdp = await this.context.newCDPSession(this.page);
            for (const text of steps)
              await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
            if (commit !== undefined) await cdp.send('Input.insertText', { text: commit });
          },
          async leave() {
            const dialogs = [];
            this.page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.dismiss(); });
            await this.page.close({ runBeforeUnload: true });
            await sleep(300);
            return dialogs;
          },
          async close() { if (this.context) await this.context.close(); this.context = null; },
        };
        return tab;
      },
      close: () => browser.close(),
    };
  },
};

// ------------------------------------------------------------ firefox

const firefox = {
  name: 'firefox',
  async launch() {
    const puppeteer = require('puppeteer-core');
    const downloads = tempDir();
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: firefoxPath, headless: true,
      extraPrefsFirefox: {
        'browser.download.dir': downloads, 'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
      },
    });
    return {
      async newTab() {
        return {
          engine: 'firefox',
          errors: [],
          async goto(url, view = {}) {
            if (!this.page) {
              this.page = await browser.newPage();
              this.page.on('pageerror', (e) => this.errors.push(String(e)));
            }
            await this.page.setViewport({ width: view.width || 1280, height: view.height || 900,
              deviceScaleFactor: view.ratio || 1 });
            // The page's scripts have run once its DOM is there; a frame
            // that a policy refuses never reaches its load event.
            await this.page.goto(url, { waitUntil: 'domcontentloaded' });
            await this.page.evaluate(watchPage);
          },
          evaluate(fn, arg) { return this.page.evaluate(fn, arg); },
          addScript(source) { return this.page.evaluate(source + '\n;0'); },
          waitFor(fn, arg, timeout = 10000) { return poll(this, fn, arg, timeout); },
          async press(key) {
            const { modifiers, key: main } = splitKey(key);
            for (const m of modifiers) await this.page.keyboard.down(m);
            await this.page.keyboard.press(main);
            for (const m of modifiers.reverse()) await this.page.keyboard.up(m);
          },
          async pickFile(selector, name, bytes) {
            const file = path.join(tempDir(), name);
            fs.writeFileSync(file, bytes);
            await (await this.page.$(selector)).uploadFile(file);
          },
          click(selector) { return this.page.click(selector); },
          tap(selector) { return this.page.click(selector); },
          async shot(rect) { return decodePng(Buffer.from(await this.page.screenshot({ clip: rect }))); },
          // Firefox saves a download into the folder its preferences name.
          async download(selector) {
            for (const old of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, old), { force: true });
            await this.page.click(selector);
            const end = Date.now() + 10000;
            for (;;) {
              const done = fs.readdirSync(downloads).filter((f) => !f.endsWith('.part'));
              const partial = fs.readdirSync(downloads).some((f) => f.endsWith('.part'));
              if (done.length && !partial) {
                await sleep(100);
                return { name: done[0], bytes: fs.readFileSync(path.join(downloads, done[0])) };
              }
              if (Date.now() > end) throw new Error('no download');
              await sleep(50);
            }
          },
          compose: null,
          async leave() {
            const dialogs = [];
            this.page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.dismiss().catch(() => {}); });
            await this.page.close({ runBeforeUnload: true });
            await sleep(500);
            this.page = null;
            return dialogs;
          },
          async close() { if (this.page) await this.page.close(); this.page = null; },
        };
      },
      close: () => browser.close(),
    };
  },
};

// ------------------------------------------------------------ webkit

// A virtual X display of its own for the browser's windows.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let out = '';
    server.stdio[3].on('data', (data) => {
      out += data;
      if (out.includes('\n')) resolve({ server, display: ':' + out.trim() });
    });
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

async function startWebDriver(display) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const server = spawn(webDriverPath, [`--port=${port}`], {
    stdio: 'ignore', env: { ...process.env, DISPLAY: display },
  });
  const http = require('http');
  for (let i = 0; i < 100; i++) {
    const up = await new Promise((resolve) => {
      http.get(`http://127.0.0.1:${port}/status`, (r) => { r.resume(); resolve(true); }).on('error', () => resolve(false));
    });
    if (up) return { server, url: `http://127.0.0.1:${port}` };
    await sleep(50);
  }
  server.kill();
  throw new Error('WebKitWebDriver did not start');
}

const seleniumKeys = () => {
  const { Key } = require('selenium-webdriver');
  return {
    Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Enter: Key.ENTER, Backspace: Key.BACK_SPACE,
    Tab: Key.TAB, Escape: Key.ESCAPE, Home: Key.HOME, End: Key.END, Insert: Key.INSERT, Delete: Key.DELETE,
    ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
    PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, Pause: Key.PAUSE,
    ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
  };
};

const webkit = {
  name: 'webkit',
  async launch() {
    const { Builder, By } = require('selenium-webdriver');
    const x = await startXvfb();
    const webDriver = await startWebDriver(x.display);
    const keys = seleniumKeys();
    const driver = await new Builder().usingServer(webDriver.url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation'] },
    }).build();
    const files = tempDir();
    // The window's frame around the viewport (MiniBrowser's tool bar).
    const size = await driver.manage().window().getRect();
    const inner = await driver.executeScript('return [innerWidth, innerHeight]');
    const frame = { width: size.width - inner[0], height: size.height - inner[1] };
    return {
      async newTab() {
        return {
          engine: 'webkit',
          errors: [],
          // A window smaller than MiniBrowser's narrowest is a frame of
          // that size on a page of its own: the page lays itself out in the
          // frame's viewport as in a window's.
          async goto(url, view = {}) {
            const width = view.width || 1280, height = view.height || 900;
            await driver.switchTo().defaultContent();
            await driver.manage().window().setRect({ width: Math.max(width, 640) + frame.width, height: height + frame.height });
            const got = await driver.executeScript('return [innerWidth, innerHeight]');
            if (got[0] === width && got[1] === height) {
              await driver.get(url);
            } else {
              const holder = path.join(files, 'frame.html');
              fs.writeFileSync(holder, '<!DOCTYPE html><body style="margin:0"><iframe src="' + url +
                `" style="display:block;border:0;width:${width}px;height:${height}px"></iframe>`);
              await driver.get(pathToFileURL(holder).href);
              // The keys go to the frame, as to a window with the focus: a
              // click into its corner (the page's title) gives it the focus.
              const element = await driver.findElement(By.css('iframe'));
              await driver.actions().move({ origin: element, x: 2 - Math.floor(width / 2), y: 2 - Math.floor(height / 2) })
                .click().perform();
              await driver.switchTo().frame(0);
              await poll(this, () => document.readyState === 'complete', null, 10000);
            }
            await this.evaluate(watchPage);
          },
          evaluate(fn, arg) {
            return driver.executeScript(`return (${fn}).apply(null, arguments)`, arg === undefined ? null : arg);
          },
          addScript(source) { return driver.executeScript(source); },
          waitFor(fn, arg, timeout = 10000) { return poll(this, fn, arg, timeout); },
          async press(key) {
            const { modifiers, key: main } = splitKey(key);
            let actions = driver.actions();
            for (const m of modifiers) actions = actions.keyDown(keys[m]);
            actions = actions.sendKeys(keys[main] || main);
            for (const m of [...modifiers].reverse()) actions = actions.keyUp(keys[m]);
            await actions.perform();
          },
          async pickFile(selector, name, bytes) {
            const dir = fs.mkdtempSync(path.join(files, 'pick-'));
            const file = path.join(dir, name);
            fs.writeFileSync(file, bytes);
            await (await driver.findElement(By.css(selector))).sendKeys(file);
          },
          async click(selector) { await (await driver.findElement(By.css(selector))).click(); },
          tap(selector) { return this.click(selector); },
          async shot(rect) {
            const png = decodePng(Buffer.from(await driver.takeScreenshot(), 'base64'));
            const ratio = png.width / (await this.evaluate(() => top.innerWidth).catch(() => null) || png.width);
            return crop(png, rect, ratio || 1);
          },
          // Classic WebDriver catches no download in WebKit.
          download: null,
          compose: null,
          // MiniBrowser under WebDriver leaves a page without asking: the
          // page's own answer to leaving is asked instead, as the browser
          // asks it (a cancelable beforeunload event).
          async leave() {
            const asks = await this.evaluate(() => {
              const leaving = new Event('beforeunload', { cancelable: true });
              window.dispatchEvent(leaving);
              return leaving.defaultPrevented;
            });
            return asks ? ['beforeunload'] : [];
          },
          async close() {},
        };
      },
      async close() {
        await driver.quit().catch(() => {});
        webDriver.server.kill();
        x.server.kill();
      },
    };
  },
};

function crop(png, rect, ratio) {
  const x0 = Math.round(rect.x * ratio), y0 = Math.round(rect.y * ratio);
  const width = Math.round(rect.width * ratio), height = Math.round(rect.height * ratio);
  const pixels = Buffer.alloc(width * height * png.channels);
  for (let y = 0; y < height; y++) {
    png.pixels.copy(pixels, y * width * png.channels,
      ((y0 + y) * png.width + x0) * png.channels, ((y0 + y) * png.width + x0 + width) * png.channels);
  }
  return { width, height, channels: png.channels, pixels };
}

const engines = { chromium, firefox, webkit };
if (!engines[engineName]) throw new Error(`QUORVELT_ENGINE: no engine ${engineName}`);

module.exports = { engine: engines[engineName], engineName };
