// The page's figures in headless chromium (Debian's, driven by
// playwright-core from tests/web): page load, pick to prompt, a key's
// handling to the screen's update, and the sizes gzipped.  Prints figures;
// it judges nothing.
//
//   QUORVELT_PAGE=build-web/quorvelt.html QUORVELT_PROGRAM_JS=build-web/quorvelt.js \
//     node bench/web_page_bench.js
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');
const { chromium } = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const pagePath = process.env.QUORVELT_PAGE;
const programJs = process.env.QUORVELT_PROGRAM_JS;
const chromiumPath = process.env.QUORVELT_CHROMIUM || '/usr/bin/chromium';
const rounds = Number(process.env.ROUNDS || 20);
const keysPerRound = 40;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const max = (values) => Math.max(...values);
const ms = (v) => v.toFixed(2) + ' ms';
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const gz = (buffer) => zlib.gzipSync(buffer, { level: 9 }).length;

(async () => {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
  const image = Buffer.alloc(174848, 0xaa);
  const loads = [], toPrompt = [], loadToPrompt = [], keys = [];
  for (let round = 0; round < rounds; round++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pagePath).href);
    const loaded = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
    loads.push(loaded);
    await page.setInputFiles('#image', { name: 'u4c-brit.d64', mimeType: 'application/octet-stream', buffer: image });
    await page.waitForFunction(() => document.body.dataset.ready !== undefined);
    for (let k = 0; k < keysPerRound; k++) {
      const before = await page.evaluate(() => Number(document.body.dataset.waits));
      await page.keyboard.press(['a', 'ArrowLeft', 'Insert', 'b', 'Home', 'End', 'Backspace', 'c'][k % 8]);
      await page.waitForFunction((b) => Number(document.body.dataset.waits) > b, before);
    }
    const t = await page.evaluate(() => window.quorveltTimings);
    toPrompt.push(t.toPrompt[0]);
    loadToPrompt.push(loaded + t.toPrompt[0]);
    keys.push(...t.keys);
    await page.close();
  }
  await browser.close();

  const html = fs.readFileSync(pagePath);
  const js = fs.readFileSync(programJs, 'utf8');
  const wasm = Buffer.from(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(js)[1], 'base64');
  const loader = js.replace(/data:application\/octet-stream;base64,[A-Za-z0-9+/=]+/, '');
  console.log(`web_page_bench: ${rounds} page loads in headless chromium, ${keys.length} keys`);
  console.log(`  page load (navigation to load event)  median ${ms(median(loads))}  max ${ms(max(loads))}`);
  console.log(`  pick to prompt                         median ${ms(median(toPrompt))}  max ${ms(max(toPrompt))}`);
  console.log(`  page load + pick to prompt             median ${ms(median(loadToPrompt))}  max ${ms(max(loadToPrompt))}  (goal < 300 ms)`);
  console.log(`  key to screen update                   median ${ms(median(keys))}  max ${ms(max(keys))}  (goal < 5 ms)`);
  console.log(`  wasm ${kb(wasm.length)}, gzipped ${kb(gz(wasm))}; its JS loader ${kb(loader.length)}, gzipped ${kb(gz(Buffer.from(loader)))}`);
  console.log(`  the page in all (one HTML file, wasm as base64) ${kb(html.length)}, gzipped ${kb(gz(html))}  (goal < 300 KB)`);
})().catch((e) => { console.error(e); process.exit(1); });
