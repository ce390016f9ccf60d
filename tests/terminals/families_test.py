"""The built program in real terminal emulators that nobody here wrote, one
family per run:

    families_test.py QUORVELT FAMILY [SESSION...]
        FAMILY: xterm, urxvt, st, vte; SESSION: keys, resize (both by default)

Each run checks, on the emulator's own screen (or, for st, its stream and
screenshots), the row of the README's table of terminal families:
  - keys as the emulator sends them for real key presses (through the X
    server): Home, End, the arrows, Ins and Del edit the answer, which
    shows behind its prompt and is the path that is patched;
  - shapes: the cursor is a thin line in overwrite mode, a block in insert
    mode, and has its own shape again after the run;
  - keypad: after the run the arrows send what they sent before (the keypad
    no longer transmits);
  - resize: an answer of two rows, with the window made narrower and wider
    again, shows once, behind its one prompt.
Exit status 0: all held; 77: something it needs is missing ("needs ...");
else the checks that failed are printed.
"""
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)

import x_display  # noqa: E402

PROMPT = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? "
NEEDS = {"xterm": ["xterm"], "urxvt": ["urxvt"], "st": ["st"], "vte": []}
IMAGE_SIZE = 174848
OFFSET = 73215

failures = []


def check(condition, what, seen=None):
    if not condition:
        failures.append(what + ("\n    seen: %r" % (seen,) if seen is not None else ""))
    return condition


def image():
    return bytes((i * 7 + 3) & 0xFF for i in range(IMAGE_SIZE))


def patched(data):
    return data[:OFFSET] + b"\x00\x01\x02" + data[OFFSET + 3:]


def wrapper(directory, program):
    """What the emulator runs: a shell's two lines, the program once the
    test says go, its exit status, then what the Left key sends."""
    script = os.path.join(directory, "run.sh")
    with open(script, "w") as f:
        f.write("""printf '$ line 0\\r\\n$ line 1\\r\\n$ '
while [ ! -e go ]; do sleep 0.05; done
"%s"
echo "[exit $?]"
stty raw -echo
key=$(dd bs=1 count=3 2>/dev/null | od -An -c | tr -s ' ')
stty sane
echo "[key$key]"
exec sleep 600
""" % program)
    return ["sh", script]


def shows(text):
    return lambda rows, cursor: any(text in r for r in rows)


def prompt_and_answer(rows, columns):
    """The text from the prompt's row on, rows joined at the width; and how
    many rows hold (the start of) the prompt."""
    starts = [i for i, r in enumerate(rows) if "(e.g. c:" in r]
    if not starts:
        return "", 0
    joined = "".join(r.ljust(columns)[:columns] for r in rows[starts[0]:])
    return joined[joined.index("(e.g. c:"):].rstrip(), len(starts)


class Family:
    def __init__(self, display, family, program):
        import emulators
        self.directory = tempfile.mkdtemp(prefix="quorvelt-" + family + "-")
        with open(os.path.join(self.directory, "u4c-brit.d64"), "wb") as f:
            f.write(image())
        # An emulator that shows no window in time (a loaded machine) is
        # started once more before the run counts as failed.
        for attempt in range(2):
            try:
                self.emulator = emulators.FAMILIES[family](display, self.directory,
                                                           wrapper(self.directory, program))
                break
            except RuntimeError:
                if attempt == 1:
                    raise

    def go(self):
        open(os.path.join(self.directory, "go"), "w").close()

    def patched(self):
        with open(os.path.join(self.directory, "u4c-brit.d64"), "rb") as f:
            return f.read() == patched(image())

    def close(self):
        self.emulator.close()

    # st's stream, as text
    def stream(self):
        return self.emulator.output().decode("utf-8", "replace")

    def wait_stream(self, text, timeout=8):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.stream():
                return True
            time.sleep(0.1)
        return False

    def wait_shown(self, text, timeout=8):
        if not self.emulator.can_read:
            return self.wait_stream(text, timeout), None
        ok, seen = self.emulator.wait_screen(shows(text), timeout)
        return ok, seen[2]


def keys_and_shapes(display, family, program):
    f = Family(display, family, program)
    e = f.emulator
    try:
        check(f.wait_shown("$ line 1")[0], "the shell's lines never showed")
        # Where the cursor stands, for an emulator whose screenshot is read
        # only in the cursor's cell (st's cursor has the grey of its text).
        at = (lambda row, column: (row, column)) if not e.can_read else (lambda r, c: None)
        own, own_fewest = e.cursor_pixels(at(2, 2), shots=6)
        check(own_fewest > 0, "the emulator's own cursor blinks here: nothing to compare")
        f.go()
        ok, rows = f.wait_shown(PROMPT.rstrip())
        check(ok, "the prompt never showed", rows)
        time.sleep(0.3)
        overwrite = e.cursor_pixels(at(6, len(PROMPT)))[0]
        check(0 < overwrite < own * 0.6,
              "overwrite mode: no thin cursor (%d pixels, own %d)" % (overwrite, own))
        e.type("u4c-brt.d6")
        e.keys("Home", *["Right"] * 6, "Insert")
        e.type("i")
        time.sleep(0.3)
        insert = e.cursor_pixels(at(6, len(PROMPT) + 7))[0]
        check(insert > overwrite * 1.8,
              "insert mode: no block (%d pixels, overwrite %d)" % (insert, overwrite))
        e.keys("End")
        e.type("4X")
        e.keys("Left", "Delete")
        answer = PROMPT + "u4c-brit.d64"
        if e.can_read:
            ok, seen = e.wait_screen(lambda rows, c: any(r.endswith(answer) for r in rows))
            check(ok, "the edited answer is not shown behind its prompt", seen[2])
        e.keys("Return")
        ok, rows = f.wait_shown("[exit 0]")
        check(ok, "the run did not end with 0", rows if rows else f.stream()[-300:]
              if not e.can_read else rows)
        check(f.patched(), "the image was not patched")
        time.sleep(0.3)
        after, after_fewest = e.cursor_pixels(at(8, 0), shots=6)
        check(abs(after - own) <= own * 0.25 and after_fewest > 0,
              "the cursor's own shape not given back (%d to %d pixels, own %d, steady)"
              % (after_fewest, after, own))
        e.keys("Left")
        ok, rows = f.wait_shown("[key 033 [ D]")
        check(ok, "after the run Left does not send ESC [ D (keypad left transmitting)",
              rows if e.can_read else f.stream()[-200:])
    finally:
        f.close()


def resize(display, family, program):
    f = Family(display, family, program)
    e = f.emulator
    try:
        f.go()
        check(f.wait_shown(PROMPT.rstrip())[0], "the prompt never showed")
        answer = "abcdefghij" * 6
        e.type(answer)
        for columns in (50, 30, 80):
            e.resize(columns, 24)
            if not e.can_read:
                continue

            def settled(rows, cursor, columns=columns):
                text, count = prompt_and_answer(rows, columns)
                return count == 1 and text == PROMPT + answer
            ok, seen = e.wait_screen(settled)
            check(ok, "at %d columns the answer is not shown once behind its one prompt"
                  % columns, seen[2])
        if not e.can_read:
            # What st was sent: the answer drawn again for the last width.
            time.sleep(1)
            tail = f.stream()[-400:]
            check(answer[-20:] in tail, "st: the answer was not drawn again", tail)
        e.keys("Return")
        check(f.wait_shown("Beliebige Taste")[0], "no key prompt after the report")
        e.keys("space")
        check(f.wait_shown("[exit 53]")[0], "the run did not end with 53")
    finally:
        f.close()


def main():
    program, family = sys.argv[1], sys.argv[2]
    sessions = {"keys": keys_and_shapes, "resize": resize}
    chosen = [sessions[n] for n in sys.argv[3:]] or list(sessions.values())
    needs = x_display.missing("Xvfb", "xdotool", "xwd", *NEEDS[family])
    if family == "vte":
        try:
            import subprocess
            subprocess.run(["/usr/bin/python3", "-c",
                            "import gi; gi.require_version('Vte', '2.91'); "
                            "gi.require_version('Gtk', '3.0'); from gi.repository import Vte"],
                           check=True, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.CalledProcessError):
            needs.append("gir1.2-vte-2.91 and python3-gi")
    if needs:
        print("needs " + ", ".join(needs))
        return 77
    display = x_display.XDisplay()
    try:
        for session in chosen:
            started = time.time()
            session(display, family, program)
            print("%s %s: %.1f s" % (family, session.__name__, time.time() - started))
    finally:
        display.close()
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
