"""The built program in real terminal emulators that nobody here wrote, one
family and session per run:

    families_test.py QUORVELT FAMILY [SESSION...]
        FAMILY: one of emulators.FAMILIES; SESSION: keys, resize, stop

Each run checks, on the emulator's own screen (for st: its stream and
screenshots), the family's row of the manual's table of terminal
families:
  keys    drawing: the shell's rows kept and the dialogue's rows below
          them, the prompt on its own row, nothing else shown;
          keys: Home, End, the arrows, Ctrl+Left, Ins and Del as the
          emulator sends them for real key presses edit the answer, which
          shows behind its prompt and is the path that is patched;
          shapes: a thin cursor in overwrite mode, a block in insert mode;
          state after the run: the cursor's own shape again, the arrows
          sending what they sent before (the keypad no longer transmits),
          nothing foreign on the screen;
  resize  an answer of two rows, the window made narrower and wider
          again: it shows once, behind its one prompt, and the dialogue's
          empty row stays above it; Esc, with a pause behind it, empties
          the line; then a name that is not there: the report and the key
          prompt;
  stop    job control under an interactive bash in the emulator: the
          program stopped from outside (SIGTSTP) gives the shell its
          terminal, fg draws the prompt and the line again below the
          shell's lines, and the line goes on; Ctrl+C breaks the run off
          (130), the shell's prompt on a row of its own, and the keys
          send what they sent before.
Exit status 0: all held (or failed only where KNOWN says so); 77:
something it needs is missing or cannot be brought up ("needs ...");
else the checks that failed are printed.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)

import emulators  # noqa: E402
import x_display  # noqa: E402

PROMPT = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? "
DIALOGUE = ["WARNING !! this CHNGES the file whose name you give now!!",
            "Make sure it IS a Ultima IV britannia disk .d64-image !!",
            "",
            "Path to disk image of U4 britannia disk"]
KEY_PROMPT = "Beliebige Taste zum Fortsetzen dr\u00fccken"
IMAGE_SIZE = 174848
OFFSET = 73215

# What today's program does not do yet on a family, by session and kind of
# check, with the reason.  Such a check is
# still made: its failure is shown as known, and its passing fails the
# run, so that the entry is lifted.
KNOWN = {
    # Found by these tests, not yet an item of the issue: terminals that
    # wrap their rows anew but are not known to by their TERM or DA2, so
    # that the prompt is drawn again a row below its old one.
    ("konsole", "resize", "resize"): "Konsole (TERM=xterm-256color, "
                                     "DA2 1;115) re-wraps its rows",
    ("screen", "resize", "resize"): "GNU screen (TERM=screen, DA2 83) "
                                    "re-wraps its rows",
}

failures = []
results = {}  # (session, what) checked: True where every check of it held
session = [""]  # the session that runs now


def check(what, condition, text, seen=None):
    """One check of the kind what (drawing, keys, shapes, state, resize,
    break, job)."""
    key = (session[0], what)
    results[key] = results.get(key, True) and bool(condition)
    if not condition:
        failures.append((key, text + ("\n    seen: %r" % (seen,) if seen is not None else "")))
    return condition


def report(family):
    """Prints what failed, the known failures apart; 1 where anything
    failed that is not known, or a known failure held."""
    status = 0
    for key, text in failures:
        known = KNOWN.get((family,) + key)
        if known:
            print("known failure (%s): %s" % (known, text))
        else:
            print("FAILED (%s %s): %s" % (key + (text,)))
            status = 1
    for (name, session_name, what), known in sorted(KNOWN.items()):
        if name == family and results.get((session_name, what)) is True:
            print("FAILED (%s %s): a known failure holds now; lift it from KNOWN: %s"
                  % (session_name, what, known))
            status = 1
    print("%s: %s" % (family, ", ".join(
        "%s %s %s" % (key + ("ok" if ok else "known failure" if (family,) + key in KNOWN
                             else "FAILED",)) for key, ok in results.items())))
    return status


def image():
    return bytes((i * 7 + 3) & 0xFF for i in range(IMAGE_SIZE))


def patched(data):
    return data[:OFFSET] + b"\x00\x01\x02" + data[OFFSET + 3:]


SAMPLE = """if [ -e sample ]; then
  cat sample
  while [ ! -e sampled ]; do sleep 0.05; done
  printf '\\033[H\\033[2J\\033[?25h'
  stty size > size.part && mv size.part size
fi
"""
READ_KEY = """stty raw -echo
key=$(dd bs=1 count=3 2>/dev/null | od -An -c | tr -s ' ')
stty sane
echo "[key$key]"
"""


def write_sample(directory, by_image):
    """The sample, where the screen is read from its screenshots."""
    if by_image:
        import screen_image
        with open(os.path.join(directory, "sample"), "w") as f:
            f.write(screen_image.sample())


def wrapper(directory, program, by_image):
    """What the emulator runs: the sample where the screen is read from its
    screenshots, a shell's two lines, the program once the test says go,
    its exit status, then what the Left key sends."""
    write_sample(directory, by_image)
    script = os.path.join(directory, "run.sh")
    with open(script, "w") as f:
        f.write(SAMPLE + """printf '$ line 0\\r\\n$ line 1\\r\\n$ '
while [ ! -e go ]; do sleep 0.05; done
"%s"
echo "[exit $?]"
""" % program + READ_KEY + "exec sleep 600\n")
    return ["sh", script]


def shell(directory, program, by_image):
    """An interactive bash with job control, its prompt the last status;
    beside it q (the program, its process number in pid) and k (what the
    next key sends)."""
    write_sample(directory, by_image)
    with open(os.path.join(directory, "q"), "w") as f:
        f.write('echo $$ > pid\nexec "%s"\n' % program)
    with open(os.path.join(directory, "k"), "w") as f:
        f.write(READ_KEY)
    script = os.path.join(directory, "shell.sh")
    with open(script, "w") as f:
        f.write(SAMPLE + "HISTFILE= PS1='[$?] $ ' exec bash --norc --noprofile -i\n")
    return ["sh", script]


def shows(text):
    return lambda rows, cursor: any(text in r for r in rows)


# The resize session's widths, each with what is typed before it: a line on
# one row narrowed past its cursor (a terminal that wraps its rows anew
# puts the cursor on the row's second part, and the prompt stays where it
# was), and wider again; then the rest of the answer, two rows, narrowed
# with the cursor before the new width, narrower than the prompt, and wider
# again.
ANSWER = "abcdefghij" * 6
RESIZES = [(ANSWER[:30], 60), ("", 80), (ANSWER[30:], 50), ("", 30), ("", 80)]


def prompt_and_answer(rows, columns):
    """The text from the prompt's row on, rows joined at the width; and how
    many rows hold (the start of) the prompt."""
    starts = [i for i, r in enumerate(rows) if "(e.g. c:" in r]
    if not starts:
        return "", 0
    joined = "".join(r.ljust(columns)[:columns] for r in rows[starts[0]:])
    return joined[joined.index("(e.g. c:"):].rstrip(), len(starts)


class Family:
    def __init__(self, display, family, program, interactive=False):
        self.directory = tempfile.mkdtemp(prefix="quorvelt-" + family + "-")
        os.chmod(self.directory, 0o755)
        with open(os.path.join(self.directory, "u4c-brit.d64"), "wb") as f:
            f.write(image())
        kind = emulators.FAMILIES[family]
        command = (shell if interactive else wrapper)(self.directory, program, kind.by_image)
        # An emulator that shows no window in time (a loaded machine) is
        # started once more before the run counts as failed, or, where it
        # ended at once both times, as one that cannot be brought up here.
        for attempt in range(2):
            try:
                self.emulator = kind(display, self.directory, command)
                break
            except RuntimeError as error:
                print("%s: started once more: %s" % (family, error))
                if attempt == 1:
                    raise

    def go(self):
        open(os.path.join(self.directory, "go"), "w").close()

    def patched(self):
        with open(os.path.join(self.directory, "u4c-brit.d64"), "rb") as f:
            return f.read() == patched(image())

    def close(self):
        self.emulator.close()
        shutil.rmtree(self.directory, ignore_errors=True)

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

    def wait_end(self, timeout=8):
        """Until the run has ended: its exit status shown (a key prompt
        there is answered); the status, or None."""
        e = self.emulator
        deadline = time.time() + timeout
        while time.time() < deadline:
            text = self.stream() if not e.can_read else "\n".join(e.read()[2])
            if KEY_PROMPT in text and "[exit " not in text:
                e.keys("space")
                time.sleep(0.3)
                continue
            if "[exit " in text:
                return int(text[text.index("[exit ") + 6:].split("]")[0])
            time.sleep(0.1)
        return None


def expected_rows(answer=""):
    # The dialogue starts where the shell left the cursor, behind its "$ ".
    return ["$ line 0", "$ line 1", "$ " + DIALOGUE[0]] + DIALOGUE[1:] + [PROMPT + answer]


def nothing_foreign(before, after):
    """The screen after the run holds what it held before the answer was
    ended, the report where one came, the exit status, and nothing else
    (no terminal's answer typed into the shell, no sequence shown)."""
    prompt = [i for i, r in enumerate(before) if "(e.g. c:" in r]
    if not prompt:
        return False
    end = prompt[-1] + 1
    if [r.rstrip() for r in after[:end]] != [r.rstrip() for r in before[:end]]:
        return False
    rest = [r.rstrip() for r in after[end:]]
    if "[exit 0]" in rest:
        return rest.index("[exit 0]") == 0 and not any(rest[1:])
    return (bool(rest) and any(r.startswith("[exit ") for r in rest) and
            all(r in ("", KEY_PROMPT) or
                r.startswith(("Datei nicht gefunden", "quorvelt: ", "[exit "))
                for r in rest))


def keys_and_shapes(display, family, program):
    f = Family(display, family, program)
    e = f.emulator
    try:
        ok, rows = f.wait_shown("$ line 1")
        check("drawing", ok, "the shell's lines never showed", rows)
        # Where the cursor stands, for an emulator whose screenshot is read
        # only in the cursor's cell (st's cursor has the grey of its text).
        in_cell = e.cursor_colour != emulators.RED or e.thin_shapes_in_text_colour

        def at(row, column):
            return (row, column) if in_cell else None
        own, own_fewest = e.cursor_pixels(at(2, 2), shots=4)
        f.go()
        ok, rows = f.wait_shown(PROMPT.rstrip())
        if not check("drawing", ok, "the prompt never showed", rows):
            return
        time.sleep(0.3)
        if e.can_read:
            ok, seen = e.wait_screen(lambda rows, c: [r.rstrip() for r in rows[:7]] ==
                                     [r.rstrip() for r in expected_rows()], timeout=2)
            check("drawing", ok, "the dialogue is not drawn below the shell's rows, the "
                  "prompt on the seventh row, and nothing else", seen[2][:9])
        if e.shows_shapes:
            check("shapes", own_fewest > 0,
                  "the emulator's own cursor blinks here: nothing to compare")
            overwrite = e.cursor_pixels(at(6, len(PROMPT)))[0]
            check("shapes", 0 < overwrite < own * 0.6,
                  "overwrite mode: no thin cursor (%d pixels, own %d)" % (overwrite, own))
        e.type("u4c-brt.d6")
        e.keys("Home", *["Right"] * 6, "Insert")
        e.type("i")
        time.sleep(0.3)
        if e.shows_shapes:
            insert = e.cursor_pixels(at(6, len(PROMPT) + 7))[0]
            check("shapes", insert > overwrite * 1.8,
                  "insert mode: no block (%d pixels, overwrite %d)" % (insert, overwrite))
        # The word moves: back over "d6" to "brit"; its "b" taken out and
        # put in again.
        e.keys("End")
        e.type("4X")
        e.keys("Left", "Delete", "ctrl+Left", "ctrl+Left", "Delete", "Insert")
        e.type("b")
        e.keys("End")
        answer = PROMPT + "u4c-brit.d64"
        before = None
        if e.can_read:
            ok, seen = e.wait_screen(lambda rows, c: any(r.endswith(answer) for r in rows),
                                     timeout=3)
            check("keys", ok, "the edited answer is not shown behind its prompt", seen[2])
            before = seen[2]
        e.keys("Return")
        status = f.wait_end()
        check("keys", status == 0, "the run did not end with 0 but %s" % status)
        check("keys", f.patched(), "the image was not patched")
        time.sleep(0.3)
        if e.can_read:
            ok, seen = e.wait_screen(lambda rows, c: nothing_foreign(before, rows), timeout=2)
            check("state", ok, "after the run the screen shows more than the dialogue, the "
                  "answer, the report and the exit status", seen[2])
        else:
            tail = f.stream()
            tail = tail[tail.rindex("u4c-brit.d"):]
            check("state", "$q" not in tail and "\x1bP" not in tail,
                  "something foreign after the answer", tail)
        if e.shows_shapes:
            after, after_fewest = e.cursor_pixels(at(8, 0), shots=4)
            check("state", abs(after - own) <= own * 0.25 and after_fewest > 0,
                  "the cursor's own shape not given back (%d to %d pixels, own %d, steady)"
                  % (after_fewest, after, own))
        e.keys("Left")
        ok, rows = f.wait_shown("[key 033 [ D]")
        check("state", ok, "after the run Left does not send ESC [ D (keypad left transmitting)",
              rows if e.can_read else f.stream()[-200:])
    finally:
        f.close()


def resize(display, family, program):
    f = Family(display, family, program)
    e = f.emulator
    try:
        f.go()
        if not check("resize", f.wait_shown(PROMPT.rstrip())[0], "the prompt never showed"):
            return
        answer = ""
        for typed, columns in RESIZES:
            if typed:
                e.type(typed)
            answer += typed
            e.resize(columns, 24)
            if not e.can_read:
                continue

            def settled(rows, cursor, columns=columns, answer=answer):
                text, count = prompt_and_answer(rows, columns)
                return count == 1 and text == PROMPT + answer
            # (Once a width has failed, the next are given less time.)
            patience = 4 if results.get((session[0], "resize"), True) else 1.5
            ok, seen = e.wait_screen(settled, timeout=patience)
            check("resize", ok, "at %d columns the answer is not shown once behind its one "
                  "prompt" % columns, seen[2])
            # The rows above the prompt as they were: the empty one above
            # "Path to disk image", text above that (where the screen still
            # shows them).
            rows = seen[2]
            path = [i for i, r in enumerate(rows) if r.startswith("Path to disk")]
            check("resize", len(path) == 1 and (path[0] == 0 or rows[path[0] - 1] == "") and
                  (path[0] < 2 or rows[path[0] - 2] != ""), "at %d columns the dialogue's "
                  "empty row is not above the row of 'Path to disk image'" % columns, rows)
        if not e.can_read:
            # What st was sent: the answer drawn again for the last width.
            time.sleep(1)
            tail = f.stream()[-400:]
            check("resize", answer[-20:] in tail, "st: the answer was not drawn again", tail)
        # Esc with a pause behind it empties the line in every terminal (a
        # key that follows an Esc at once may be taken with it for Alt+key,
        # under screen and tmux within their time for it).
        e.keys("Escape")
        time.sleep(0.5)
        if e.can_read:
            def emptied(rows, cursor):
                written = [r for r in rows if r.strip()]
                return written and written[-1] == PROMPT.rstrip()
            ok, seen = e.wait_screen(emptied, timeout=3)
            check("keys", ok, "Esc did not empty the line", seen[2])
        e.type("nofile")
        e.keys("Return")
        check("resize", f.wait_shown("Beliebige Taste")[0], "no key prompt after the report")
        e.keys("space")
        check("resize", f.wait_shown("[exit 53]")[0], "the run did not end with 53")
    finally:
        f.close()


def cursor_row(e, rows, cursor):
    """The text of the cursor's row; the last row with text where the
    emulator does not tell where the cursor is."""
    if cursor is not None and cursor[0] < len(rows):
        return cursor[0]
    written = [i for i, r in enumerate(rows) if r.strip()]
    return written[-1] if written else 0


def stop(display, family, program):
    f = Family(display, family, program, interactive=True)
    e = f.emulator
    try:
        ok, rows = f.wait_shown("[0] $")
        if not check("job", ok, "the shell's prompt never showed", rows):
            return
        # The cursor's own shape, counted in the whole window (where its
        # colour is its own): the same while stopped and after the end.
        shapes = e.shows_shapes and e.cursor_colour == emulators.RED
        if shapes:
            own = e.cursor_pixels(shots=2)[0]

        def own_shape_again(when):
            now = e.cursor_pixels(shots=2)[0]
            check("state", abs(now - own) <= own * 0.25, "%s the cursor's own shape not given "
                  "back (%d pixels, own %d)" % (when, now, own))
        e.type("sh q")
        e.keys("Return")
        if not check("job", f.wait_shown(PROMPT.rstrip())[0], "the prompt never showed"):
            return
        e.type("u4c-")
        # (st's stream has the cursor's shape between the prompt and the text.)
        typed = PROMPT + "u4c-" if e.can_read else "u4c-"
        check("job", f.wait_shown(typed)[0], "the typed text never showed")
        with open(os.path.join(f.directory, "pid")) as p:
            pid = int(p.read())
        os.kill(pid, signal.SIGTSTP)
        ok, rows = f.wait_shown("Stopped")
        check("job", ok, "no 'Stopped' from the shell", rows)
        if shapes:
            own_shape_again("stopped")
        e.type("fg")
        e.keys("Return")
        if e.can_read:
            def again(rows, cursor):
                fg = [i for i, r in enumerate(rows) if r.endswith("$ fg")]
                row = cursor_row(e, rows, cursor)
                return fg and row > fg[-1] and rows[row].endswith(PROMPT + "u4c-")
            ok, seen = e.wait_screen(again)
            check("job", ok, "after fg the prompt and line are not drawn again on the "
                  "cursor's row, below the shell's lines", seen[2])
        else:
            check("job", f.wait_stream("fg"), "fg never shown")
        e.type("brit")
        check("job", f.wait_shown(typed + "brit")[0], "the line does not go on after fg")
        e.keys("ctrl+c")
        ok, rows = f.wait_shown("brit*Unterbrochen*")
        check("break", ok, "Ctrl+C did not break the line off", rows)
        ok, rows = f.wait_shown(KEY_PROMPT)
        check("break", ok, "no key prompt after the break", rows)
        e.keys("space")
        ok, rows = f.wait_shown("[130] $")
        check("break", ok, "Ctrl+C did not end the run with 130", rows)
        if e.can_read:
            ok, seen = e.wait_screen(lambda rows, c: any(r.startswith("[130] $") for r in rows),
                                     timeout=2)
            check("break", ok, "the shell's prompt is not on a row of its own after the "
                  "break", seen[2])
        check("break", not f.patched(), "the image was patched after the break")
        if shapes:
            own_shape_again("after the break")
        e.type("sh k")
        e.keys("Return")
        time.sleep(0.3)
        e.keys("Left")
        ok, rows = f.wait_shown("[key 033 [ D]")
        check("state", ok, "after the break Left does not send ESC [ D (keypad left "
              "transmitting)", rows if e.can_read else f.stream()[-200:])
    finally:
        f.close()


def needs(family):
    kind = emulators.FAMILIES[family]
    wanted = emulators.COMMANDS[family]
    if family in emulators.WAYLAND:
        missing = x_display.missing(*wanted)
    else:
        missing = x_display.missing("Xvfb", "xdotool", "xwd", *wanted)
    if kind is emulators.Vte:
        try:
            subprocess.run(["/usr/bin/python3", "-c",
                            "import gi; gi.require_version('Vte', '2.91'); "
                            "gi.require_version('Gtk', '3.0'); from gi.repository import Vte"],
                           check=True, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.CalledProcessError):
            missing.append("gir1.2-vte-2.91 and python3-gi")
    return missing


def main():
    program, family = os.path.abspath(sys.argv[1]), sys.argv[2]
    sessions = {"keys": keys_and_shapes, "resize": resize, "stop": stop}
    chosen = sys.argv[3:] or list(sessions)
    missing = needs(family)
    if missing:
        print("needs " + ", ".join(missing))
        return 77
    try:
        if family in emulators.WAYLAND:
            import wayland_display
            display = wayland_display.WaylandDisplay()
        else:
            display = x_display.XDisplay()
    except (RuntimeError, OSError, subprocess.CalledProcessError) as error:
        print("needs a display that starts: %s" % error)
        return 77
    try:
        for name in chosen:
            started = time.time()
            session[0] = name
            sessions[name](display, family, program)
            print("%s %s: %.1f s" % (family, name, time.time() - started))
    except emulators.CannotStart as error:
        print("needs an emulator that can be brought up here: %s" % error)
        return 77
    finally:
        display.close()
    return report(family)


if __name__ == "__main__":
    sys.exit(main())
