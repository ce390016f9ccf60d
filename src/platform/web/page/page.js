// The page: the pick of the image, one run of the program per pick on a
// fresh instance of it, the keyboard buffer, the beep, the status line, the
// download and the write-back.
'use strict';

const $ = (id) => document.getElementById(id);
const kImageName = 'u4c-brit.d64';
const kPatchOffset = 73215;
const kPatchBytes = [0x00, 0x01, 0x02];
const kBufferSize = 15;  // keys typed ahead, as the PC's keyboard buffer holds

const screen = new Screen($('display'), $('screen'));
const field = $('keyboard');
// When the last pick came and when each key was pressed, for the figures
// of the page's benchmark: the time to the prompt, and each key's time to
// the screen's update.
const timings = { pickedAt: 0, toPrompt: [], keys: [], keyAt: 0 };
window.quorveltTimings = timings;
let run = null;        // the run now going on, or the last one
let picked = null;     // { name, bytes, size, lastModified, handle }
let unsaved = false;   // a patched image not downloaded nor written back

function announce(text) {
  const region = $('announce');
  region.textContent = '';
  setTimeout(() => { region.textContent = text; }, 20);
}

function setStatus(text) {
  $('status').textContent = text;
  announce(text);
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

// ------------------------------------------------------------ keys

// A key for the program; typed ahead, it waits in the buffer, which a
// paste may overfill (as a terminal's paste does).
function pushKey(key, pasted = false) {
  if (!run || run.ended) return;
  if (run.waiter) {
    const resolve = run.waiter;
    run.waiter = null;
    resolve(key);
    return;
  }
  if (run.keys.length >= kBufferSize && !pasted) { beep(); return; }
  run.keys.push(key);
}

function pushText(text, pasted = false) {
  for (const c of text) pushKey(webChar(c.codePointAt(0)), pasted);
}

// Leaves the screen for the page's other controls: Tab and Esc are the
// editor's while the screen has the focus.
function isWayOut(event) {
  return event.altKey && !event.ctrlKey && event.key === 'ArrowDown';
}

field.addEventListener('keydown', (event) => {
  if (event.isComposing || event.key === 'Process' || event.key === 'Dead') return;
  // Between runs the keys are the page's: Tab goes on to its controls.
  if (!run || run.ended) return;
  if (isWayOut(event)) {
    event.preventDefault();
    $('image').focus();
    return;
  }
  // Ctrl+V pastes, as everywhere in a browser.
  if (event.ctrlKey && !event.altKey && event.code === 'KeyV') return;
  const key = keyOfEvent(event);
  if (key === null) return;
  event.preventDefault();
  timings.keyAt = performance.now();
  pushKey(key);
});
// Characters that come without a key of their own: a composition, another
// layout, a phone's keyboard.  Whichever event comes first takes the text.
function takeField() {
  const text = field.value;
  field.value = '';
  pushText(text);
}
field.addEventListener('input', (event) => { if (!event.isComposing) takeField(); });
field.addEventListener('paste', (event) => {
  event.preventDefault();
  pushText(event.clipboardData.getData('text/plain').replace(/[\r\n]+$/, ''), true);
});
// A phone's keyboard sends its Backspace and Enter as edits of the field.
field.addEventListener('beforeinput', (event) => {
  const key = { deleteContentBackward: 0x08, insertLineBreak: 0x0d, insertParagraph: 0x0d }[event.inputType];
  if (key === undefined) return;
  event.preventDefault();
  pushKey(webChar(key));
});
field.addEventListener('compositionend', takeField);

// The row of keys: they never take the focus from the screen.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    const [name, character, modifiers] = button.dataset.key.split(',').map(Number);
    pushKey(webKey(name, character, modifiers));
    field.focus();
  });
}
$('display').addEventListener('click', () => field.focus());

// ------------------------------------------------------------ the run

// What the program asks of the page during its run (page_host.cc and
// main_web.cc): every call comes from the program; the page never calls the
// program while it waits for a key.
function pageFor(state, bytes) {
  return {
    pickedName: picked.name,
    pickedBytes: bytes,
    show(cells, columns, rows, row, column, shape) {
      if (state !== run) return;
      screen.show(cells, row, column, shape);
      if (timings.keyAt) {
        timings.keys.push(performance.now() - timings.keyAt);
        timings.keyAt = 0;
      }
      if (!state.shown) {
        timings.toPrompt.push(performance.now() - timings.pickedAt);
        state.shown = true;
        announce(screen.text.textContent);
        document.body.dataset.ready = String(state.number);
      }
    },
    beep() { if (state === run) beep(); },
    keyWaiting() { return state.keys.length > 0; },
    flushKeys() { state.keys.length = 0; },
    nextKey() {
      if (state.keys.length > 0) return Promise.resolve(state.keys.shift());
      document.body.dataset.waits = String(++waits);
      return new Promise((resolve) => { state.waiter = resolve; });
    },
    nameChecked(dosName, note) {
      const element = $('name-note');
      element.hidden = !note;
      element.textContent = note
        ? `"${picked.name}": ${note}. The image is on drive C: as ${kImageName} only: press Enter to patch it.`
        : '';
      if (note) announce(element.textContent);
    },
    runEnded(status, image, written, report) { ended(state, status, image, written, report); },
  };
}

let runs = 0;
let waits = 0;  // the program's waits for a key, for the page's tests
// A new run: its keyboard buffer takes keys from now on, and the program
// starts once the image's bytes are there.
async function startRun(image) {
  const state = { number: ++runs, keys: [], waiter: null, shown: false, ended: false };
  run = state;
  unsaved = false;
  for (const id of ['download', 'write-back', 'again']) $(id).hidden = true;
  $('status').textContent = '';
  delete document.body.dataset.ended;
  document.body.dataset.beeps = '0';
  field.focus();
  const chosen = await image;
  if (state !== run) return;
  picked = chosen;
  const bytes = chosen.bytes;
  const program = await createQuorvelt({ quorveltPage: pageFor(state, bytes) });
  if (state !== run) return;
  state.program = program;
  program._quorvelt_check_name();
  try {
    await program.ccall('quorvelt_run', 'number', [], [], { async: true });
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

function ended(state, status, image, written, report) {
  state.ended = true;
  state.result = image;
  if (state !== run) return;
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
    const note = kNotes[status] || 'see the error codes in the README';
    setStatus(`Not changed: ${report} (${status}): ${note}.`);
  }
  $('again').hidden = false;
  document.body.dataset.ended = String(status);
}

function pick(file, handle) {
  timings.pickedAt = performance.now();
  startRun(file.arrayBuffer().then((buffer) => ({
    name: file.name, bytes: new Uint8Array(buffer), size: file.size, lastModified: file.lastModified, handle,
  })));
}

$('image').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (file) pick(file, null);
});
$('again').addEventListener('click', () => {
  // On the image as the last run left it.
  if (picked) startRun(Promise.resolve({ ...picked, bytes: run && run.result ? run.result : picked.bytes }));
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
  pick(item.getAsFile(), handle);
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

// Writes the three bytes into the picked file itself, after the user chose
// it (again) and allowed the write; refused when the file changed since the
// pick.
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
    await writable.write({ type: 'write', position: kPatchOffset, data: new Uint8Array(kPatchBytes) });
    await writable.close();
    unsaved = false;
    setStatus(`Written back: ${picked.name} has 00 01 02 at 73215..73217.`);
  } catch (e) {
    setStatus('Not written back: ' + e.message);
  }
});

window.addEventListener('beforeunload', (event) => {
  if (!unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});
