// The program in the page, and the object it talks to.
//
// The program is compiled once, while the page loads, from the bytes inside
// the page (programWasmBase64, which make_page.js puts there: nothing is
// fetched), and each run instantiates it afresh.  During a run the program
// calls the page through one object, Module.quorveltPage, made here by
// ProgramRun: it is the page's side of src/platform/web/page_api.h, call for
// call, and it holds nothing but those calls.  Every call comes from the
// program; the page never calls the program while it waits for a key.
// What a call does on the page (the screen drawn, what is said, the
// outcome) is the page's own (page.js), given to the run as its handlers.
'use strict';

const kBufferSize = 15;  // keys typed ahead, as the PC's keyboard buffer holds

function bytesOfBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}
const programModule = WebAssembly.compile(bytesOfBase64(programWasmBase64));
programModule.then(() => performance.mark('quorvelt:ready'), () => {});

// One run of the program on a picked file ({ name, bytes }): its keyboard
// buffer, and what it left when it ended.  handlersFor(run) gives the
// page's part of the program's calls during the run, each named after the
// call it serves (show, beep, nameChecked, ended), and keyTaken and
// waiting for the keyboard's.
class ProgramRun {
  constructor(number, handlersFor) {
    this.number = number;
    this.handlers = handlersFor(this);
    this.keys = [];        // typed ahead, the oldest first
    this.waiter = null;    // the program's wait for a key, while it waits
    this.ended = false;
    this.result = null;    // the image as the run left it
  }

  // A key typed: the program's at once where it waits for one, else kept
  // in the buffer; false where the buffer is full, which a paste may
  // overfill all the same (as a terminal's paste does).
  type(key, pasted = false) {
    if (this.waiter) {
      const resolve = this.waiter;
      this.waiter = null;
      resolve(key);
      return true;
    }
    if (this.keys.length >= kBufferSize && !pasted) return false;
    this.keys.push(key);
    return true;
  }

  // The program, on a fresh instance: it checks the picked file's name,
  // then runs to the end.  current(): whether the page still wants this
  // run once the instance is there.
  async start(picked, current) {
    const compiled = await programModule;
    this.program = await createQuorvelt({
      quorveltPage: this.pageFor(picked),
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
    });
    if (!current()) return;
    this.program._quorvelt_check_name();
    await this.program.ccall('quorvelt_run', 'number', [], [], { async: true });
  }

  // Module.quorveltPage, as page_api.h has it.
  pageFor(picked) {
    const run = this;
    const on = this.handlers;
    return {
      // picked_name, picked_bytes: the picked file's name and its bytes.
      pickedName: picked.name,
      pickedBytes: picked.bytes,
      // show: a copy of the screen's cells (rows of columns bytes of code
      // page 437), the cursor's row and column, and its shape (kShape).
      show(cells, columns, rows, row, column, shape) { on.show(cells, row, column, shape); },
      beep() { on.beep(); },
      // key_waiting, flush_keys: the buffer.
      keyWaiting() { return run.keys.length > 0; },
      flushKeys() { run.keys.length = 0; },
      // wait_key: the next key (keys.js), as a promise that the program,
      // suspended, waits on.
      nextKey() {
        const take = (key) => {
          on.keyTaken(key);
          return key;
        };
        if (run.keys.length > 0) return Promise.resolve(take(run.keys.shift()));
        on.waiting();
        return new Promise((resolve) => { run.waiter = (key) => resolve(take(key)); });
      },
      // name_checked: the picked file's DOS name on drive C:, or '' and why.
      nameChecked(dosName, note) { on.nameChecked(dosName, note); },
      // run_ended: the status, the image as the run left it, whether a
      // write reached it, and the German text of the report (or '').
      runEnded(status, image, written, report) {
        run.ended = true;
        run.result = image;
        on.ended(status, image, written, report);
      },
    };
  }
}
