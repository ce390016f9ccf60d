// The page as a user meets it: Debian's chromium at a laptop's size, an
// image picked, Enter pressed, and the outcome shown (the status line and
// the Download button).  Usage: node page_shot.js PAGE.html OUT.png
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const repo = path.join(__dirname, '..', '..');
const { chromium } = require(path.join(repo, 'tests', 'web', 'node_modules', 'playwright-core'));
const chromiumPath = process.env.QUORVELT_CHROMIUM || '/usr/bin/chromium';
const [pagePath, out] = process.argv.slice(2);
const width = 1024, height = 700;

async function main() {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(pathToFileURL(path.resolve(pagePath)).href);
    const waits = () => page.evaluate(() => Number(document.body.dataset.waits || 0));
    const before = await waits();
    // A britannia disk's size; its bytes do not matter to the picture.
    await page.setInputFiles('#image', { name: 'u4c-brit.d64', mimeType: 'application/octet-stream', buffer: Buffer.alloc(174848) });
    await page.waitForFunction((b) => Number(document.body.dataset.waits || 0) > b, before);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 10000 });
    const ended = await page.evaluate(() => document.body.dataset.ended);
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    const download = await page.isVisible('#download');
    console.log(`page_shot: ended ${ended}, status "${status}", download ${download ? 'shown' : 'hidden'}`);
    if (ended !== '0' || !download) throw new Error('the page did not patch the image');
    if (errors.length) throw new Error(`the page's errors: ${errors.join('; ')}`);
    // From the top down to the outcome: the help below it is text that the
    // page itself shows better.
    const bottom = await page.evaluate(() => {
      const box = document.getElementById('outcome').getBoundingClientRect();
      return Math.ceil(box.bottom + window.scrollY);
    });
    await page.screenshot({ path: out, clip: { x: 0, y: 0, width, height: Math.min(bottom + 16, height) } });
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e.message || e); process.exit(1); });
