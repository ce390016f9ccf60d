"""The built program under an interactive shell in tmux, as a user with job
control meets it:

    tmux_test.py QUORVELT [SESSION...]
        SESSION: stop, stop-zsh, stop-fish, key-prompt, resize, resize-screen

  stop        at the prompt, stopped from outside (kill -TSTP): the shell's
              job message starts a row of its own, the pane's modes are
              the shell's again (keypad, cursor, auto-wrap, region); after
              fg the prompt and the typed line show again on the cursor's
              row, below the shell's lines, and the line goes on; under
              bash, and as stop-zsh and stop-fish under zsh and fish;
  key-prompt  the same at the key prompt after a report;
  resize      tmux re-wraps its lines when the width changes: an answer of
              one row, the pane made narrower than where the cursor stands
              and wider again, then the answer made two rows, the pane
              narrower than the prompt and wider again: it shows once,
              behind its one prompt;
  resize-screen  the same with TERM=screen-256color in the pane, where
              tmux is known by its answers alone.
Exit status 0: all held (or failed only where families_test.KNOWN says
so); 77: tmux or the shell is missing; else what failed.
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

from families_test import (KEY_PROMPT, PROMPT, RESIZES, check, image,  # noqa: E402
                           patched, prompt_and_answer, report, session as current)

# How each shell is started with no settings of the user's and "$ " as its
# prompt; what it says of a job it stopped, and how that message starts.
SHELLS = {
    "bash": ("env PS1='$ ' bash --norc --noprofile -i", "Stopped", "[1]+"),
    "zsh": ("env PS1='$ ' zsh -f -i", "suspended", "zsh: suspended"),
    "fish": ("fish --no-config -i -C \"function fish_prompt; echo -n '$ '; end\"",
             "has stopped", "fish: Job 1"),
}


class Tmux:
    def __init__(self, program, shell="bash", columns=80, rows=24, term="tmux-256color"):
        self.program = program
        self.directory = tempfile.mkdtemp(prefix="quorvelt-tmux-")
        with open(os.path.join(self.directory, "u4c-brit.d64"), "wb") as f:
            f.write(image())
        self.socket = os.path.join(self.directory, "socket")
        conf = os.path.join(self.directory, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal %s\nset -g status off\n"
                    "set -g escape-time 0\n" % term)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.directory,
               "LANG": "C.UTF-8", "TERM": "xterm"}
        self.env = env
        self.shell, self.stopped, self.message = shell, SHELLS[shell][1], SHELLS[shell][2]
        self.tmux("-f", conf, "new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "-s", "qv", "-c", self.directory, SHELLS[shell][0])
        self.wait(lambda rows: any(r.startswith("$") for r in rows))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                              check=True, stdout=subprocess.PIPE, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(self.directory, ignore_errors=True)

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
        check("job", ok, "the prompt never showed", rows)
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
    check("state", t.show(keypad) == "11", "the keypad does not transmit while keys are read",
          t.show(keypad))
    os.kill(t.pid, signal.SIGTSTP)
    ok, rows = t.wait_text(t.stopped)
    if not check("job", ok, "no %r from the shell" % t.stopped, rows):
        return
    # The shell's message on a row of its own, not behind the line.
    check("job", any(r.startswith(t.message) for r in rows),
          "the shell's job message does not start a row", rows)
    flags = t.show("#{keypad_cursor_flag}#{keypad_flag} #{cursor_flag}#{wrap_flag} "
                   "#{scroll_region_upper}-#{scroll_region_lower}")
    check("state", flags == "00 11 0-23", "stopped: the pane's modes are not the shell's "
          "(keypad, cursor keys, cursor shown, auto-wrap, region)", flags)
    t.type("fg")
    t.key("Enter")
    stopped_row = next(i for i, r in enumerate(rows) if t.stopped in r)
    ok, rows = t.wait(lambda rows: t.cursor()[0] > stopped_row and
                      t.cursor_row_text().endswith(shown_again))
    check("job", ok, "after fg the prompt and line are not drawn again on the cursor's row",
          rows)
    check("job", any(t.stopped in r for r in rows) and any(r.endswith("fg") for r in rows),
          "the shell's lines were drawn over", rows)
    check("state", t.show(keypad) == "11", "the keypad does not transmit after fg",
          t.show(keypad))


def stop(t):
    t.start_program()
    t.type("u4c-")
    check("job", t.wait_text(PROMPT + "u4c-")[0], "the typed text never showed")
    stop_and_fg(t, PROMPT + "u4c-")
    t.type("brit.d64")
    t.key("Enter")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check("job", ok, "no shell prompt after the run", rows)
    check("job", t.patched(), "the image was not patched with the line typed across the stop")
    flags = t.show("#{keypad_cursor_flag}#{keypad_flag} #{cursor_flag}#{wrap_flag} "
                   "#{scroll_region_upper}-#{scroll_region_lower}")
    check("state", flags == "00 11 0-23", "after the run the pane's modes are not the shell's",
          flags)


def key_prompt(t):
    t.start_program()
    t.type("nofile")
    t.key("Enter")
    check("job", t.wait_text(KEY_PROMPT)[0], "no key prompt after the report")
    stop_and_fg(t, KEY_PROMPT)
    t.type("x")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check("job", ok, "no shell prompt after the key", rows)
    t.type("echo \"[exit $?]\"")
    t.key("Enter")
    check("job", t.wait_text("[exit 53]")[0], "the run did not end with 53")


def resize(t):
    t.start_program()
    answer, width = "", 80
    for typed, columns in RESIZES:
        if typed:
            t.type(typed)
        answer += typed
        ok, rows = t.wait(lambda rows: prompt_and_answer(rows, width)[0] == PROMPT + answer)
        check("resize", ok, "the answer never showed", rows)
        t.tmux("resize-window", "-t", "qv", "-x", str(columns), "-y", "24")
        width = columns

        def settled(rows, columns=columns, answer=answer):
            text, count = prompt_and_answer(rows, columns)
            return count == 1 and text == PROMPT + answer
        ok, rows = t.wait(settled)
        check("resize", ok, "at %d columns the answer is not shown once behind its one prompt"
              % columns, rows)
    t.key("Escape")
    check("keys", t.wait(lambda rows: PROMPT.rstrip() in rows[t.cursor()[0]] and
                         t.cursor_row_text().endswith(PROMPT.rstrip()))[0],
          "Esc did not empty the line")
    t.type("u4c-brit.d64")
    t.key("Enter")
    ok, rows = t.wait(lambda rows: rows[t.cursor()[0]] == "$")
    check("keys", ok, "no shell prompt after the run", rows)
    check("keys", t.patched(), "the image was not patched")


def main():
    program = os.path.abspath(sys.argv[1])
    sessions = {"stop": (stop, "bash"), "stop-zsh": (stop, "zsh"), "stop-fish": (stop, "fish"),
                "key-prompt": (key_prompt, "bash"), "resize": (resize, "bash"),
                "resize-screen": (resize, "bash")}
    chosen = sys.argv[2:] or list(sessions)
    shells = sorted({sessions[name][1] for name in chosen})
    needs = [c for c in ["tmux"] + shells if shutil.which(c) is None]
    if needs:
        print("needs " + ", ".join(needs))
        return 77
    for name in chosen:
        started = time.time()
        session, shell = sessions[name]
        current[0] = name
        # tmux's default-terminal of old, a common setting still: tmux is
        # then known by its answers alone.
        t = Tmux(program, shell,
                 term="screen-256color" if name == "resize-screen" else "tmux-256color")
        try:
            session(t)
        finally:
            t.close()
        print("tmux %s: %.1f s" % (name, time.time() - started))
    return report("tmux")


if __name__ == "__main__":
    sys.exit(main())
