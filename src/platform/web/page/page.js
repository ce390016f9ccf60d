// The page: the pick of the image, one run of the program per pick
// (machine.js), what the program's calls show and say: the line being
// edited in the text field, what a screen reader hears, the beep, the
// screen's size, the status line; the download and the write-back.
'use strict';

const $ = (id) => document.getElementById(id);
const kImageName = 'u4c-brit.d64';
const kColumns = 80;

const screen = new Screen($('display'), $('screen'));
const field = $('keyboard');
let run = null;        // the run now going on, or the last one (a ProgramRun)
// The file picked: { name, bytes, size, lastModified, handle, onDisk }:
// bytes are what its run starts from, onDisk the file's as it was picked.
let picked = null;
let unsaved = false;   // a patched image not downloaded nor written back

// ------------------------------------------------------------ names

// A file name as the page shows it: as the native tool's note shows it, so
// that nothing in it can reorder or hide what is read (the controls and
// the bidirectional controls escaped, a backslash doubled), and isolated
// from the text around it.
function visibleName(name) {
  let out = '';
  for (const c of name) {
    const code = c.codePointAt(0);
    const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, '0');
    if (c === '\\') out += '\\\\';
    else if (code < 0x20 || code === 0x7f) out += '\\x' + hex(code, 2);
    else if ((code >= 0x80 && code <= 0x9f) || code === 0x061c || code === 0x200e || code === 0x200f ||
             (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) ||
             (code >= 0xd800 && code <= 0xdfff)) out += '\\u' + hex(code, 4);
    else out += c;
  }
  return out;
}

function nameElement(name) {
  const element = document.createElement('bdi');
  element.className = 'name';
  element.textContent = `"${visibleName(name)}"`;
  return element;
}

// ------------------------------------------------------------ what is said

// A screen reader hears each announcement once, in the language it is in.
function announce(text, lang = 'en') {
  if (!text || (typeof text !== 'string' && text.textContent === '')) return;
  const region = $('announce');
  const line = document.createElement('p');
  line.lang = lang;
  if (typeof text === 'string') line.textContent = text;
  else line.replaceChildren(...[...text.childNodes].map((node) => node.cloneNode(true)));
  region.append(line);
  while (region.childElementCount > 4) region.firstElementChild.remove();
}

function setStatus(...parts) {
  const status = $('status');
  status.replaceChildren(...parts);
  $('outcome').hidden = status.textContent === '';
  announce(status);
  layout();
}

// ------------------------------------------------------------ the beep

let audio = null;
function beep() {
  document.body.dataset.beeps = String(Number(document.body.dataset.beeps || 0) + 1);
  try {
    audio = audio || new AudioContext();
    if (audio.state === 'running') {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
      return;
    }
    audio.resume().catch(() => {});
  } catch (e) { /* no sound here: the flash says it */ }
  const terminal = $('terminal');
  terminal.classList.remove('flash');
  void terminal.offsetWidth;
  terminal.classList.add('flash');
}

// ------------------------------------------------------------ the screen's size

let zoom = 1;
const kZooms = [1, 1.5, 2, 3, 4];
try { zoom = kZooms.includes(Number(localStorage.getItem('quorvelt-zoom'))) ? Number(localStorage.getItem('quorvelt-zoom')) : 1; } catch (e) { /* no storage */ }
// The tallest the window has been at its width, on a touch screen: a
// phone's soft keyboard takes height from the window, and the screen
// should not shrink for it.
const tallest = new Map();
const touch = matchMedia('(pointer: coarse)');

// Sizes the canvas (screenScale), and puts it on whole device pixels.
function layout() {
  const canvas = $('display');
  const ratio = window.devicePixelRatio || 1;
  const width = document.documentElement.clientWidth;
  const height = touch.matches ? Math.max(window.innerHeight, tallest.get(width) || 0) : window.innerHeight;
  if (touch.matches) tallest.set(width, height);
  const main = document.querySelector('main');
  const side = parseFloat(getComputedStyle(main).paddingLeft) + parseFloat(getComputedStyle(main).paddingRight);
  // Below the screen: the row of keys and the outcome's lines.
  const below = document.querySelector('.bar').offsetHeight + 16 + 4.5 * 16;
  const top = document.querySelector('header').offsetHeight + 12;
  const room = { width: width - side - 4, height: height - top - below };
  const { scale, smooth } = screenScale(room, ratio, zoom);
  canvas.style.width = `${640 * scale}px`;
  canvas.style.height = `${400 * scale}px`;
  canvas.classList.toggle('smooth', smooth);
  // The canvas's corner on a device pixel, wherever the text above it ends.
  canvas.style.transform = '';
  const box = canvas.getBoundingClientRect();
  const shift = (v) => (Math.round(v * ratio) - v * ratio) / ratio;
  canvas.style.transform = `translate(${shift(box.left)}px, ${shift(box.top)}px)`;
  canvas.dataset.scale = String(scale);
  $('smaller').disabled = zoom === kZooms[0];
  $('larger').disabled = zoom === kZooms[kZooms.length - 1];
  followCursor();
}

// A screen larger than the window keeps the cursor in view.
function followCursor() {
  if (zoom === 1) return;  // the screen fits the window
  const frame = $('frame');
  if (frame.scrollWidth <= frame.clientWidth) return;
  const cell = $('display').getBoundingClientRect().width / kColumns;
  const x = Math.min(screen.cursor.column, kColumns - 1) * cell;
  if (x < frame.scrollLeft + cell) frame.scrollLeft = Math.max(0, x - 4 * cell);
  else if (x > frame.scrollLeft + frame.clientWidth - 2 * cell) frame.scrollLeft = x - frame.clientWidth + 4 * cell;
}

function setZoom(step) {
  zoom = kZooms[Math.max(0, Math.min(kZooms.length - 1, kZooms.indexOf(zoom) + step))];
  try { localStorage.setItem('quorvelt-zoom', String(zoom)); } catch (e) { /* no storage */ }
  layout();
}
for (const [id, step] of [['smaller', -1], ['larger', 1]]) {
  // A pointer leaves the focus where it was (on the screen, typing).
  $(id).addEventListener('mousedown', (event) => event.preventDefault());
  $(id).addEventListener('click', () => setZoom(step));
}

window.addEventListener('resize', layout);
if (window.visualViewport) {
  // What the soft keyboard covers of the window where it does not make the
  // window smaller (Safari): the outcome stays above it.
  const covered = () => {
    const view = window.visualViewport;
    const gone = Math.max(0, window.innerHeight - view.height - view.offsetTop);
    document.documentElement.style.setProperty('--covered', `${gone}px`);
  };
  window.visualViewport.addEventListener('resize', covered);
  window.visualViewport.addEventListener('scroll', covered);
}
(function watchRatio() {
  // A window moved to another screen, or the browser's zoom.
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    layout();
    watchRatio();
  }, { once: true });
})();

// ------------------------------------------------------------ the line in the field

// The line being edited, as the screen shows it, in the text field: its
// value and its selection are what a screen reader reads, and what a
// phone's keyboard composes in.  The program's line editor draws the line
// from where the cursor stood when it began to wait with an editing cursor
// (underline or lower half), so the line is read back from the screen.
// Keys typed ahead are read with the cursor hidden, and gathered without
// an echo (even before the prompt is on the screen): such a read goes on
// with the line as it was, and the characters read so before the line
// began stand at its start.
const line = { start: -1, text: '', cursor: 0, editing: false, afterEnter: false, ahead: 0 };
let rowsBefore = Array(25).fill('');
let composing = false;

function lineFromScreen(cells, row, column, shape, keysWaiting) {
  const editing = shape === kShape.overwrite || shape === kShape.insert;
  const at = row * kColumns + column;
  if (!editing) {
    if (keysWaiting && line.editing && !line.afterEnter) return 'typed ahead';
    if (!keysWaiting) line.ahead = 0;
  } else if (!line.editing || line.afterEnter || at < line.start) {
    line.start = Math.max(0, at - line.ahead);
    line.ahead = 0;
  }
  line.editing = editing;
  line.afterEnter = false;
  line.insert = shape === kShape.insert;
  if (!editing) {
    line.text = '';
    line.cursor = 0;
    return;
  }
  let text = '';
  for (let i = line.start; i < cells.length && i < line.start + 255; i++) text += kGlyphText[cells[i]];
  line.cursor = Math.max(0, at - line.start);
  line.text = text.replace(/ +$/, '').padEnd(line.cursor, ' ');
}

function showLineInField() {
  if (composing) return;
  if (field.value !== line.text) field.value = line.text;
  if (document.activeElement === field) field.setSelectionRange(line.cursor, line.cursor);
}

// Changes of the field that were not keys (a composition committed, a
// correction of the phone's keyboard): typed into the line as the keys
// that make the same change.
function takeFieldEdit() {
  const old = line.text, now = field.value;
  if (now === old) return;
  let p = 0;
  while (p < old.length && p < now.length && old[p] === now[p]) p++;
  let s = 0;
  while (s < old.length - p && s < now.length - p && old[old.length - 1 - s] === now[now.length - 1 - s]) s++;
  const removed = old.length - p - s;
  const inserted = now.slice(p, now.length - s);
  field.value = old;  // the program's screen says what the line becomes
  if (!run || run.ended || !line.editing) return;
  const keys = [];
  const target = p + removed;
  for (let c = line.cursor; c < target; c++) keys.push(webKey(WebKey.Right, 0, 0));
  for (let c = line.cursor; c > target; c--) keys.push(webKey(WebKey.Left, 0, 0));
  for (let i = 0; i < removed; i++) keys.push(webChar(0x08));
  // Inserted before the rest of the line, not over it.
  const toggle = s > 0 && inserted && !line.insert;
  if (toggle) keys.push(webKey(WebKey.Insert, 0, 0));
  for (const c of inserted) keys.push(webChar(c.codePointAt(0)));
  if (toggle) keys.push(webKey(WebKey.Insert, 0, 0));
  for (const key of keys) pushKey(key, true);
}

// The text being composed, drawn over the line where it will land.
function showComposition() {
  const old = line.text, now = field.value;
  if (!line.editing || now === old) { screen.compose(null); return; }
  let p = 0;
  while (p < old.length && p < now.length && old[p] === now[p]) p++;
  const shown = now.slice(p).padEnd(old.length - p, ' ');
  const bytes = [];
  for (const c of shown) {
    const byte = screenFont.unicode.indexOf(c.codePointAt(0));
    if (byte > 0 || c === ' ') bytes.push(byte > 0 ? byte : 0x20);
  }
  screen.compose({ at: line.start + p, bytes });
}

// ------------------------------------------------------------ keys

// A key for the program; a full buffer beeps.
function pushKey(key, pasted = false) {
  if (!run || run.ended) return;
  if (!run.type(key, pasted)) beep();
}

function pushText(text, pasted = false) {
  for (const c of text) pushKey(webChar(c.codePointAt(0)), pasted);
}

let keyStamp = 0;  // when the page got the key now being handled

field.addEventListener('keydown', (event) => {
  if (event.isComposing || event.key === 'Process' || event.key === 'Dead') return;
  // Between runs the keys are the page's: Tab goes on to its controls.
  if (!run || run.ended) return;
  // Leaves the screen for its row of keys: Tab and Esc are the editor's
  // while the screen has the focus.
  if (event.altKey && !event.ctrlKey && event.key === 'ArrowDown') {
    event.preventDefault();
    keyRow.focus();
    return;
  }
  // Ctrl+V pastes, as everywhere in a browser.
  if (event.ctrlKey && !event.altKey && event.code === 'KeyV') return;
  const key = keyOfEvent(event);
  if (key === null) return;
  event.preventDefault();
  keyStamp = performance.now();
  pushKey(key);
});
field.addEventListener('paste', (event) => {
  event.preventDefault();
  pushText(event.clipboardData.getData('text/plain').replace(/[\r\n]+$/, ''), true);
});
// A phone's keyboard sends its characters, Backspace and Enter as edits of
// the field: each is the key it stands for.
field.addEventListener('beforeinput', (event) => {
  if (event.isComposing || event.inputType === 'insertCompositionText') return;
  const keys = {
    deleteContentBackward: [webChar(0x08)], deleteContentForward: [webKey(WebKey.Delete, 0, 0)],
    insertLineBreak: [webChar(0x0d)], insertParagraph: [webChar(0x0d)],
  }[event.inputType] || (event.inputType === 'insertText' && event.data !== null
    ? [...event.data].map((c) => webChar(c.codePointAt(0))) : null);
  if (!keys) return;
  event.preventDefault();
  keyStamp = performance.now();
  for (const key of keys) pushKey(key, keys.length > 1);
});
field.addEventListener('input', (event) => {
  if (event.isComposing || composing) { showComposition(); return; }
  takeFieldEdit();
});
field.addEventListener('compositionstart', () => { composing = true; });
field.addEventListener('compositionend', () => {
  composing = false;
  screen.compose(null);
  takeFieldEdit();
  showLineInField();
});

// The row of keys: a pointer's click types its key without taking the
// focus from the screen; from the keyboard (Alt+Down from the screen) the
// arrows pick a key, Enter types it and goes back, Esc goes back.
const keyRow = {
  buttons: [...document.querySelectorAll('#keys button')],
  current: 0,
  focus() { this.buttons[this.current].focus(); },
  move(to) {
    this.buttons[this.current].tabIndex = -1;
    this.current = (to + this.buttons.length) % this.buttons.length;
    this.buttons[this.current].tabIndex = 0;
    this.focus();
  },
};
keyRow.buttons.forEach((button, index) => {
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    const [name, character, modifiers] = button.dataset.key.split(',').map(Number);
    keyStamp = performance.now();
    pushKey(webKey(name, character, modifiers));
    field.focus();
  });
  button.addEventListener('focus', () => { if (keyRow.current !== index) keyRow.move(index); });
});
$('keys').addEventListener('keydown', (event) => {
  const moves = { ArrowLeft: keyRow.current - 1, ArrowRight: keyRow.current + 1, Home: 0, End: keyRow.buttons.length - 1 };
  if (event.key in moves && !event.altKey && !event.ctrlKey) {
    event.preventDefault();
    keyRow.move(moves[event.key]);
  } else if (event.key === 'Escape' || (event.altKey && event.key === 'ArrowUp')) {
    event.preventDefault();
    field.focus();
  }
});
$('display').addEventListener('click', () => field.focus());
field.addEventListener('focus', () => showLineInField());

// ------------------------------------------------------------ the run

// The page's part of the program's calls during the run state
// (machine.js): a run that is no longer the page's shows and says nothing.
function handlersFor(state) {
  let shown = false;  // the screen, once
  return {
    show(cells, row, column, shape) {
      if (state !== run) return;
      const wasEditing = line.editing;
      const typedAhead = lineFromScreen(cells, row, column, shape, state.keys.length > 0) === 'typed ahead';
      // The services' texts (reports, the break, the key prompt) come
      // after the line is typed: from the row below its start they are
      // German.
      if (line.editing && !wasEditing && screen.germanFrom === screen.rows)
        screen.germanFrom = Math.floor(line.start / kColumns) + 1;
      screen.show(cells, row, column, shape);
      if (keyStamp) {
        performance.measure('quorvelt:key', { start: keyStamp, end: performance.now() });
        keyStamp = 0;
      }
      followCursor();
      if (!typedAhead) {
        showLineInField();
        speakChanges(state);
      }
      if (!shown) {
        shown = true;
        performance.mark('quorvelt:prompt');
        performance.measure('quorvelt:pick-to-prompt', 'quorvelt:pick', 'quorvelt:prompt');
        document.body.dataset.ready = String(state.number);
      }
    },
    beep() { if (state === run) beep(); },
    keyTaken(key) {
      if (key === webChar(0x0d)) line.afterEnter = true;
      if (!line.editing && key >= 0x20 && key <= 0x1fffff && key !== 0x7f) line.ahead++;
    },
    waiting() { document.body.dataset.waits = String(++waits); },
    nameChecked(dosName, note) {
      const element = $('name-note');
      element.hidden = !note;
      if (note) {
        element.replaceChildren(nameElement(picked.name),
          `: ${note}. The image is on drive C: as ${kImageName} only: press Enter to patch it.`);
        announce(element);
      } else {
        element.replaceChildren();
      }
      layout();
    },
    ended(status, image, written, report) { ended(state, status, written, report); },
  };
}

// Says what the screen gained since it was last shown, but for the line
// being typed (the field says that): the warning and the prompt, each
// report, the break and the key prompt as they appear.
function speakChanges(state) {
  const rows = screen.lines;
  const english = [], german = [];
  rows.forEach((row, r) => {
    // The line's own cells are not said while it is edited.
    const end = line.editing ? Math.max(0, Math.min(kColumns, line.start - r * kColumns)) : kColumns;
    const text = row.slice(0, end), before = rowsBefore[r].slice(0, end);
    if (text === before) return;
    let from = 0;
    while (from < text.length && from < before.length && text[from] === before[from]) from++;
    const part = text.slice(from).trim();
    // What appears behind the line's start came after the line was typed:
    // the services' texts, which are German.
    if (part) (line.start >= 0 && r * kColumns + from >= line.start ? german : english).push(part);
  });
  rowsBefore = rows;
  if (state.ended) return;
  announce(english.join('\n'), 'en');
  announce(german.join('\n'), 'de');
}

let runs = 0;
let waits = 0;  // the program's waits for a key, for the page's tests
// A new run: its keyboard buffer takes keys from now on, and the program
// starts once the image's bytes are there.
async function startRun(image) {
  const state = new ProgramRun(++runs, handlersFor);
  run = state;
  unsaved = false;
  for (const id of ['download', 'write-back', 'again']) $(id).hidden = true;
  setStatus();
  delete document.body.dataset.ended;
  document.body.dataset.beeps = '0';
  Object.assign(line, { start: -1, text: '', cursor: 0, editing: false, afterEnter: false, ahead: 0 });
  rowsBefore = Array(25).fill('');
  screen.germanFrom = screen.rows;
  field.value = '';
  field.focus();
  const chosen = await image;
  if (state !== run) return;
  picked = chosen;
  try {
    await state.start(chosen, () => state === run);
  } catch (e) {
    // The program could not take the image (too large for the page's memory).
    state.ended = true;
    if (state !== run) return;
    setStatus('Not changed: the page could not run on this image (' + e + ').');
    $('again').hidden = false;
    document.body.dataset.ended = 'failed';
  }
}

const kNotes = {
  52: 'the name or number of the file is wrong',
  53: 'the file was not found; Enter alone takes the picked image',
  61: 'the disk is full',
  62: 'the input ended',
  64: 'the name breaks the DOS rules (8 characters, a dot and 3 more)',
  68: 'that drive does not exist here; the image is on drive C:',
  70: 'the file may not be written',
  75: 'the path or the file cannot be reached',
  76: 'the path was not found; drive C: holds the picked image in its root only',
};

function ended(state, status, written, report) {
  if (state !== run) return;
  line.editing = false;
  showLineInField();
  if (status === 0 && written) {
    unsaved = true;
    $('download').hidden = false;
    $('write-back').hidden = !('showOpenFilePicker' in window);
    setStatus('Patched: the three bytes at 73215..73217 are set to 00 01 02. ' +
              'Download the patched image to keep it.');
  } else if (status === 130) {
    setStatus('Broken off: the image was not changed.');
  } else if (status === 0) {
    setStatus('Ended: the image was not changed.');
  } else {
    const note = kNotes[status] || 'see the error codes in the manual';
    const german = document.createElement('span');
    german.lang = 'de';
    german.textContent = report;
    setStatus('Not changed: ', german, ` (${status}): ${note}.`);
  }
  $('again').hidden = false;
  document.body.dataset.ended = String(status);
  $('outcome').scrollIntoView({ block: 'nearest' });
}

function pick(file, handle) {
  performance.clearMarks('quorvelt:prompt');
  performance.mark('quorvelt:pick');
  startRun(file.arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    return { name: file.name, bytes, size: file.size, lastModified: file.lastModified, handle, onDisk: bytes };
  }));
}

// The picker is emptied after each pick, so that the same file picked
// again starts a run on it as it is on the disk; its name stays beside it.
$('image').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (!file) return;
  pick(file, null);
  $('picked').replaceChildren('Picked: ', nameElement(file.name), '.');
  event.target.value = '';
});
$('again').addEventListener('click', () => {
  // On the image as the last run left it.
  if (picked) {
    performance.mark('quorvelt:pick');
    startRun(Promise.resolve({ ...picked, bytes: run && run.result ? run.result : picked.bytes }));
  }
});

document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  const item = [...event.dataTransfer.items].find((i) => i.kind === 'file');
  if (!item) return;
  let handle = null;
  if (item.getAsFileSystemHandle) {
    try { handle = await item.getAsFileSystemHandle(); } catch (e) { handle = null; }
  }
  const file = item.getAsFile();
  pick(file, handle);
  $('picked').replaceChildren('Picked: ', nameElement(file.name), '.');
});

// ------------------------------------------------------------ saving

$('download').addEventListener('click', () => {
  const url = URL.createObjectURL(new Blob([run.result], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = picked.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  unsaved = false;
});

// The writes that make a file of the bytes before into one of the bytes
// after: each run of bytes that differ, at its position, and the new end
// where after is shorter.
function changesOf(before, after) {
  const writes = [];
  let at = 0;
  while (at < after.length) {
    if (at < before.length && before[at] === after[at]) { at++; continue; }
    let end = at + 1;
    while (end < after.length && (end >= before.length || before[end] !== after[end])) end++;
    writes.push({ type: 'write', position: at, data: after.slice(at, end) });
    at = end;
  }
  if (after.length < before.length) writes.push({ type: 'truncate', size: after.length });
  return writes;
}

// Writes what the run changed into the picked file itself (the bytes where
// the run's image differs from the file as picked, and its new end), after
// the user chose it (again) and allowed the write; refused when the file
// changed since the pick.
$('write-back').addEventListener('click', async () => {
  try {
    let handle = picked.handle;
    if (!handle) {
      [handle] = await window.showOpenFilePicker({ multiple: false });
    }
    const file = await handle.getFile();
    if (file.name !== picked.name || file.size !== picked.size ||
        file.lastModified !== picked.lastModified) {
      setStatus('Not written back: the file is not the one picked, or it changed since the pick.');
      return;
    }
    if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
      setStatus('Not written back: writing to the file was not allowed.');
      return;
    }
    const writable = await handle.createWritable({ keepExistingData: true });
    for (const change of changesOf(picked.onDisk, run.result)) await writable.write(change);
    await writable.close();
    unsaved = false;
    setStatus('Written back: ', nameElement(picked.name), ' has 00 01 02 at 73215..73217.');
  } catch (e) {
    setStatus('Not written back: ' + e.message);
  }
});

window.addEventListener('beforeunload', (event) => {
  if (!unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});

$('outcome').hidden = true;
layout();
new ResizeObserver(() => layout()).observe(document.querySelector('header'));
