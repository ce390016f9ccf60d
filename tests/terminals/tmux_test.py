"""The built program under an interactive bash in tmux, as a user with job
control meets it:

    tmux_test.py QUORVELT [SESSION...]    SESSION: stop, key-prompt, resize

  stop        at the prompt, stopped from outside (kill -TSTP): the pane's
              modes are the shell's again (keypad, cursor, auto-wrap,
              region); after fg the prompt and the typed line show again
              on the cursor's row, below the shell's lines, and the line
              goes on;
  key-prompt  the same at the key prompt after a report;
  resize      tmux re-wraps its lines when the width changes: an answer of
              two rows, the pane made narrower than the prompt and wider
              again, shows once, behind its one prompt.
Exit status 0: all held; 77: tmux or bash is missing; else what failed.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from families_test import PROMPT, check, failures, image, patched, prompt_and_answer  # noqa

KEY_PROMPT = "Beliebige Taste zum Fortsetzen dr\u00fccken"


class Tmux:
    def __init__(self, program, columns=80, rows=24):
        self.program = program
        self.directory = tempfile.mkdtemp(prefix="quorvelt-tmux-")
        with open(os.path.join(self.directory, "u4c-brit.d64"), "wb") as f:
            f.write(image())
        self.socket = os.path.join(self.directory, "socket")
        conf = os.path.join(self.directory, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g status off\n"
                    "set -g escape-time 0\n")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.directory,
               "LANG": "C.UTF-8", "TERM": "xterm"}
        self.env = env
        self.tmux("-f", conf, "new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "-s", "qv", "-c", self.directory, "env PS1='$ ' bash --norc --noprofile -i")
        self.wait(lambda rows: any(r.startswith("$") for r in rows))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                              check=True, stdout=subprocess.PIPE, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       stderr=subprocess.DEVNULL)

    def rows(self):
        return [r.rstrip() for r in self.tmux("capture-pane", "-p", "-t", "qv").split("\n")]

    def show(self, fmt):
        return self.tmux("display-message", "-p", "-t", "qv", fmt).strip()

    def cursor(self):
        y, x = self.show("#{cursor_y} #{cursor_x}").split()
        return int(y), int(x)

    def wait(self, done, timeout=8):
        deadline = time.time() + timeout
        while True:
            rows = self.rows()
            if done(rows):
                return True, rows
            if time.time() > deadline:
                return False, rows
            time.sleep(0.05)

    def wait_text(self, text, timeout=8):
        return self.wait(lambda rows: any(text in r for r in rows), timeout)

    def type(self, text):
        self.tmux("send-keys", "-t", "qv", "-l", text)

    def key(self, name):
        self.tmux("send-keys", "-t", "qv", name)

    def start_program(self):
        self.type("sh -c 'echo $$ > pid; exec \"$0\"' %s" % self.program)
        self.key("Enter")
        ok, rows = self.wait_text(PROMPT.rstrip())
        check(ok, "the prompt never showed", rows)
        with open(os.path.join(self.directory, "pid")) as f:
            self.pid = int(f.read())

    def cursor_row_text(self):
        row, _ = self.cursor()
        return self.rows()[row]

    def patched(self):
        with open(os.path.join(self.directory, "u4c-brit.d64"), "rb") as f:
            return f.read() == patched(image())


def stop_and_fg(t, shown_again):
    """Stops the program from outside, checks the pane is the shell's, and
    brings it back with fg; whether shown_again appeared on the cursor's
    row below the shell's lines."""
    keypad = "#{keypad_cursor_flag}#{keypad_flag}"
    check(t.show(keypad) == "11", "the keypad does not transmit while keys are read",
          t.show(keypad))
    os.kill(t.pid, signal.SIGTSTP)
    ok, rows = t.wait_text("Stopped")
    check(ok, "no 'Stopped' from the shell", rows)
    flags = t.show("#{keypad_cursor_flag}#{keypad_flag} #{cursor_flag}#{wrap_flag} "
                   "#{scroll_region_upper}-#{scroll_region_lower}")
    check(flags == "00 11 0-23", "stopped: the pane's modes are not the shell's "
          "(keypad, cursor keys, cursor shown, auto-wrap, region)", flags)
    t.type("fg")
    t.key("Enter")
    stopped_row = next(i for i, r in enumerate(rows) if "Stopped" in r)
    ok, rows = t.wait(lambda rows: t.cursor()[0] > stopped_row and
                      t.cursor_row_text().endswith(shown_again))
    check(ok, "after fg the prompt and line are not drawn again on the cursor's row", rows)
    check(any("Stopped" in r for r in rows) and any(r.endswith("fg") for r in rows),
          "the shell's lines were drawn over", rows)
    check(t.show(keypad) == "11", "the keypad does not transmit after fg", t.show(keypad))


def stop(t):
    t.start_program()
    t.type("u4c-")
    check(t.wait_text(PROMPT + "u4c-")[0], "the typed text never showed")
    stop_and_fg(t, PROMPT + "u4c-")
    t.type("brit.d64")
    t.key("Enter")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check(ok, "no shell prompt after the run", rows)
    check(t.patched(), "the image was not patched with the line typed across the stop")
    flags = t.show("#{keypad_cursor_flag}#{keypad_flag} #{cursor_flag}#{wrap_flag} "
                   "#{scroll_region_upper}-#{scroll_region_lower}")
    check(flags == "00 11 0-23", "after the run the pane's modes are not the shell's", flags)


def key_prompt(t):
    t.start_program()
    t.type("nofile")
    t.key("Enter")
    check(t.wait_text(KEY_PROMPT)[0], "no key prompt after the report")
    stop_and_fg(t, KEY_PROMPT)
    t.type("x")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check(ok, "no shell prompt after the key", rows)
    t.type("echo \"[exit $?]\"")
    t.key("Enter")
    check(t.wait_text("[exit 53]")[0], "the run did not end with 53")


def resize(t):
    t.start_program()
    answer = "abcdefghij" * 6
    t.type(answer)
    check(t.wait_text("abcdefghij" * 3)[0], "the answer never showed")
    for columns in (50, 30, 80):
        t.tmux("resize-window", "-t", "qv", "-x", str(columns), "-y", "24")

        def settled(rows, columns=columns):
            text, count = prompt_and_answer(rows, columns)
            return count == 1 and text == PROMPT + answer
        ok, rows = t.wait(settled)
        check(ok, "at %d columns the answer is not shown once behind its one prompt"
              % columns, rows)
    t.key("Escape")
    check(t.wait(lambda rows: PROMPT.rstrip() in rows[t.cursor()[0]] and
                 t.cursor_row_text().endswith(PROMPT.rstrip()))[0], "Esc did not empty the line")
    t.type("u4c-brit.d64")
    t.key("Enter")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check(ok, "no shell prompt after the run", rows)
    check(t.patched(), "the image was not patched")


def main():
    program = sys.argv[1]
    sessions = {"stop": stop, "key-prompt": key_prompt, "resize": resize}
    chosen = sys.argv[2:] or list(sessions)
    needs = [c for c in ("tmux", "bash") if shutil.which(c) is None]
    if needs:
        print("needs " + ", ".join(needs))
        return 77
    for name in chosen:
        started = time.time()
        t = Tmux(program)
        try:
            sessions[name](t)
        finally:
            t.close()
        print("tmux %s: %.1f s" % (name, time.time() - started))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
