// The page's figures in each of the three engines (driven as its tests
// drive them, tests/web/engines.js), read from the page's own performance
// marks, not from the driver: the page ready (navigation to the program
// compiled, quorvelt:ready), pick to prompt (quorvelt:pick-to-prompt),
// their sum, load to prompt, and a key's handling to the screen's update
// (quorvelt:key, from the page's key handler); and the sizes gzipped.
// Prints figures; it judges nothing.
//
//   QUORVELT_PAGE=build-web/quorvelt.html QUORVELT_PROGRAM_JS=build-web/quorvelt.js \
//     node bench/web_page_bench.js [chromium firefox webkit]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');

const pagePath = process.env.QUORVELT_PAGE;
const programJs = process.env.QUORVELT_PROGRAM_JS;
const rounds = Number(process.env.ROUNDS || 20);
const keysPerRound = 40;
const engineNames = process.argv.slice(2).length ? process.argv.slice(2) : ['chromium', 'firefox', 'webkit'];

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
};
const ms = (v) => v.toFixed(2) + ' ms';
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const gz = (buffer) => zlib.gzipSync(buffer, { level: 9 }).length;

async function measure(name) {
  process.env.QUORVELT_ENGINE = name;
  delete require.cache[require.resolve('../tests/web/engines')];
  const { engine } = require('../tests/web/engines');
  const browser = await engine.launch();
  const image = Buffer.alloc(174848, 0xaa);
  const ready = [], toPrompt = [], loadToPrompt = [], keys = [];
  // One tab, the page loaded afresh in it each round: what a new tab costs
  // the browser is not the page's.
  const tab = await browser.newTab();
  for (let round = 0; round < rounds; round++) {
    await tab.goto(pathToFileURL(pagePath).href, { width: 1366, height: 660 });
    await tab.waitFor(() => performance.getEntriesByName('quorvelt:ready').length > 0);
    await tab.pickFile('#image', 'u4c-brit.d64', image);
    await tab.waitFor(() => document.body.dataset.ready !== undefined);
    for (let k = 0; k < keysPerRound; k++) {
      const before = await tab.evaluate(() => Number(document.body.dataset.waits));
      await tab.press(['a', 'ArrowLeft', 'Insert', 'b', 'Home', 'End', 'Backspace', 'c'][k % 8]);
      await tab.waitFor((b) => Number(document.body.dataset.waits) > b, before);
    }
    const marks = await tab.evaluate(() => ({
      ready: performance.getEntriesByName('quorvelt:ready')[0].startTime,
      toPrompt: performance.getEntriesByName('quorvelt:pick-to-prompt')[0].duration,
      keys: performance.getEntriesByName('quorvelt:key').map((e) => e.duration),
    }));
    ready.push(marks.ready);
    toPrompt.push(marks.toPrompt);
    loadToPrompt.push(marks.ready + marks.toPrompt);
    keys.push(...marks.keys);
  }
  await tab.close();
  await browser.close();
  console.log(`  ${name}: ${rounds} page loads, ${keys.length} keys`);
  console.log(`    page ready (navigation to the program compiled)  median ${ms(quantile(ready, 0.5))}  max ${ms(Math.max(...ready))}`);
  console.log(`    pick to prompt                                    median ${ms(quantile(toPrompt, 0.5))}  max ${ms(Math.max(...toPrompt))}`);
  console.log(`    load to prompt (the two)                          median ${ms(quantile(loadToPrompt, 0.5))}  (goal < 200 ms)`);
  console.log(`    key to screen update                              median ${ms(quantile(keys, 0.5))}  p95 ${ms(quantile(keys, 0.95))}  (goal p95 < 5 ms)`);
}

(async () => {
  console.log('web_page_bench: the page\'s own performance marks, per engine');
  for (const name of engineNames) await measure(name);
  const html = fs.readFileSync(pagePath);
  const js = fs.readFileSync(programJs, 'utf8');
  const wasm = Buffer.from(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(js)[1], 'base64');
  const loader = js.replace(/data:application\/octet-stream;base64,[A-Za-z0-9+/=]+/, '');
  console.log(`  wasm ${kb(wasm.length)}, gzipped ${kb(gz(wasm))}; its JS loader ${kb(loader.length)}, gzipped ${kb(gz(Buffer.from(loader)))}`);
  console.log(`  the page in all (one HTML file, wasm as base64) ${kb(html.length)}, gzipped ${kb(gz(html))}  (goal < 300 KB)`);
})().catch((e) => { console.error(e); process.exit(1); });
