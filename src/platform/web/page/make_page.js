// Makes the page: index.html with the style sheet and every script put
// inside it, the program's wasm first and its loader last, and a
// Content-Security-Policy that lets in nothing but these, by their hashes.
//
// Beside it, quorvelt-headers.txt: the HTTP header lines that give a host
// the same policy as a header, with frame-ancestors 'none' (which a <meta>
// policy cannot carry), for this build's hashes.
//
//   node make_page.js <program.js> <out.html>
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [programJs, out] = process.argv.slice(2);
const here = __dirname;
const read = (name) => fs.readFileSync(path.join(here, name), 'utf8');
const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";

// The program's wasm, which its loader carries as a data: URL, goes to the
// page as its bytes: the page compiles it once and gives each run the
// compiled module, so the loader never fetches its URL (which the policy
// would refuse).
const dataUrl = /(["'])data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)\1/;
const loader = fs.readFileSync(programJs, 'utf8');
const wasm = dataUrl.exec(loader);
if (!wasm) throw new Error(programJs + ' carries no wasm as a data: URL');
const scripts = [`const programWasmBase64 = '${wasm[2]}';`, ...['font.js', 'screen.js', 'keys.js', 'machine.js', 'page.js'].map(read)];
scripts.push(loader.replace(dataUrl, '$1data:application/octet-stream;base64,$1'));
// Nothing in a script may close the element early.
const script = '\n' + scripts.join('\n').replace(/<\/(script)/gi, '<\\/$1') + '\n';
const style = '\n' + read('page.css') + '\n';
const policy = [
  "default-src 'none'",
  "script-src 'wasm-unsafe-eval' " + hash(script),
  "style-src " + hash(style),
  // The page's icon is none, inside the page: no browser asks the host for one.
  "img-src data:",
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

let html = read('index.html');
const put = (marker, text) => {
  if (!html.includes(marker)) throw new Error('index.html lacks ' + marker);
  html = html.split(marker).join(text);
};
put('<!--POLICY-->', '<meta http-equiv="Content-Security-Policy" content="' + policy + '">');
put('<!--STYLE-->', '<style>' + style + '</style>');
put('<!--SCRIPT-->', '<script>' + script + '</script>');
fs.writeFileSync(out, html);
fs.writeFileSync(path.join(path.dirname(out), 'quorvelt-headers.txt'), [
  `Content-Security-Policy: ${policy}; frame-ancestors 'none'`,
  'X-Content-Type-Options: nosniff',
  'Referrer-Policy: no-referrer',
  '',
].join('\n'));
