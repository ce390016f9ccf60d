// The page in the engine that QUORVELT_ENGINE names (engines.js), the
// simulated PC's screens to hold it against, and what the tests share.
'use strict';
const { test, before, after } = require('node:test');
const { execFileSync } = require('child_process');
const { pathToFileURL } = require('url');
const { engine, engineName } = require('./engines');

const pagePath = process.env.QUORVELT_PAGE;
const simScreen = process.env.QUORVELT_SIM_SCREEN;
if (!pagePath || !simScreen) throw new Error('QUORVELT_PAGE and QUORVELT_SIM_SCREEN must be set');
const pageUrl = pathToFileURL(pagePath).href;

// The simulated PC's screen after the keys (playwright's names).
function simulated(keys) {
  return JSON.parse(execFileSync(simScreen, keys, { encoding: 'utf8' }));
}

// A name as the native tool's note shows it.
function visibleAsNative(name) {
  return execFileSync(simScreen, ['--visible', name], { encoding: 'utf8' });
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

// One browser for the test file; each session opens a tab of it.
let browser;
function useBrowser() {
  before(async () => { browser = await engine.launch(); });
  after(async () => { await browser.close(); });
}

class PageSession {
  static async open(url = pageUrl, view = {}) {
    const s = new PageSession();
    s.tab = await browser.newTab();
    await s.tab.goto(url, view);
    return s;
  }

  get engine() { return engineName; }

  async close() { await this.tab.close(); }

  evaluate(fn, arg) { return this.tab.evaluate(fn, arg); }
  waitFor(fn, arg, timeout) { return this.tab.waitFor(fn, arg, timeout); }

  async data(name) {
    return this.evaluate((n) => document.body.dataset[n] === undefined ? null : document.body.dataset[n], name);
  }

  async waits() { return Number((await this.data('waits')) || 0); }

  // Picks the file (the "Disk image" picker) and waits for the program's
  // first wait for a key.
  async pick(name = 'u4c-brit.d64', bytes = sampleImage()) {
    const before = await this.waits();
    await this.tab.pickFile('#image', name, bytes);
    await this.untilWaitOrEnd(before);
  }

  async untilWaitOrEnd(before) {
    await this.waitFor(
      (b) => Number(document.body.dataset.waits || 0) > b || document.body.dataset.ended !== undefined, before);
  }

  // Does what step does, then waits until the program waits for the next
  // key or ends.
  async step(what) {
    const before = await this.waits();
    await what();
    await this.untilWaitOrEnd(before);
  }

  press(key) { return this.step(() => this.tab.press(key)); }
  click(selector) { return this.step(() => this.tab.click(selector)); }

  // Text as a phone's keyboard or an input method gives it: an edit of the
  // field, without a key.
  insertText(text) {
    return this.step(() => this.evaluate((t) => {
      const field = document.getElementById('keyboard');
      const edit = new InputEvent('beforeinput', { inputType: 'insertText', data: t, cancelable: true, bubbles: true });
      if (field.dispatchEvent(edit)) {
        field.setRangeText(t, field.selectionStart, field.selectionEnd, 'end');
        field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: t, bubbles: true }));
      }
    }, text));
  }

  // A composition: the steps as it goes on, then the text committed (none:
  // it goes on).  Chromium's is its real input method's; elsewhere the
  // events that an input method sends.
  async compose(steps, commit) {
    if (this.tab.compose) return this.tab.compose(steps, commit);
    await this.evaluate(({ steps, commit }) => {
      const field = document.getElementById('keyboard');
      const at = field.selectionStart;
      const head = field.value.slice(0, at), tail = field.value.slice(at);
      if (!window.quorveltComposing) {
        field.dispatchEvent(new CompositionEvent('compositionstart', { data: '', bubbles: true }));
        window.quorveltComposing = { head, tail };
      }
      const base = window.quorveltComposing;
      for (const text of steps) {
        field.value = base.head + text + base.tail;
        field.dispatchEvent(new CompositionEvent('compositionupdate', { data: text, bubbles: true }));
        field.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: text, isComposing: true, bubbles: true }));
      }
      if (commit !== undefined) {
        field.value = base.head + commit + base.tail;
        field.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: commit, isComposing: true, bubbles: true }));
        field.dispatchEvent(new CompositionEvent('compositionend', { data: commit, bubbles: true }));
        window.quorveltComposing = null;
      }
    }, { steps, commit });
  }

  // The screen as the page shows it in its text element, and the field's
  // line and cursor.
  async screen() {
    return this.evaluate(() => {
      const element = document.getElementById('screen');
      const field = document.getElementById('keyboard');
      return {
        rows: element.textContent.split('\n'),
        cursor: element.dataset.cursor.split(',').map(Number),
        shape: Number(element.dataset.shape),
        field: { value: field.value, start: field.selectionStart, end: field.selectionEnd },
        focus: document.activeElement && document.activeElement.id,
      };
    });
  }

  async ended() {
    await this.waitFor(() => document.body.dataset.ended !== undefined);
    return Number(await this.data('ended'));
  }

  async status() { return this.evaluate(() => document.getElementById('status').textContent); }

  // What a screen reader has been told, in order, with each part's language.
  async announcements() {
    return this.evaluate(() => [...document.querySelectorAll('#announce > *')].map((p) => {
      const lang = (node) => (node.closest('[lang]') || document.documentElement).lang;
      return { text: p.textContent, lang: p.lang, german: [...p.querySelectorAll('[lang=de]')].map((e) => e.textContent) };
    }));
  }

  // The saved image: the engine's real download where its driver catches
  // one; else (WebKit through classic WebDriver) the same bytes as the blob
  // that the click hands to the link, under the link's name.
  async download() {
    if (this.tab.download) return this.tab.download('#download');
    await this.evaluate(() => {
      const create = URL.createObjectURL;
      URL.createObjectURL = (blob) => { window.quorveltBlob = blob; return create.call(URL, blob); };
      HTMLAnchorElement.prototype.click = function () { window.quorveltSaved = this.download; };
    });
    await this.tab.click('#download');
    const saved = await this.evaluate(async () => {
      const bytes = new Uint8Array(await window.quorveltBlob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { name: window.quorveltSaved, base64: btoa(text) };
    });
    return { name: saved.name, bytes: Buffer.from(saved.base64, 'base64') };
  }

  // Errors in the page, and loads its policy refused.
  async troubles() {
    const seen = await this.evaluate(() => window.quorveltWatched || { errors: [], refused: [] });
    return { errors: [...new Set([...this.tab.errors, ...seen.errors])], refused: seen.refused };
  }
}

// The rectangle of an element in the viewport.
async function rectOf(s, selector) {
  return s.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector);
}

module.exports = {
  test, useBrowser, simulated, visibleAsNative, sampleImage, PageSession, rectOf, pageUrl, pagePath, engineName,
};
