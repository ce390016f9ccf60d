"""The terminal emulators of the tests, each started on the virtual display
with one command and read back as far as it lets itself be read:

    xterm  its screen as text by its print-immediate action (a key of the
           test's own translation writes the screen into a file);
    urxvt  its screen, size and cursor by a perl extension (urxvt/);
    vte    its screen, size and cursor by the host around the widget
           (vte_host.py), which also resizes it;
    st     nothing but what it was sent (its -o copy of the stream) and
           screenshots.

The cursor is red where the emulator lets its colour be chosen (st's is
its fixed grey), so that a screenshot shows its shape.
"""
import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RED = (255, 0, 0)
ST_CURSOR = (204, 204, 204)


def parse_dump(text):
    lines = text.split("\n")
    size = cursor = None
    rows = []
    for line in lines:
        if size is None and line.startswith("size "):
            size = tuple(int(n) for n in line.split()[1:3])
        elif cursor is None and line.startswith("cursor "):
            cursor = tuple(int(n) for n in line.split()[1:3])
        else:
            rows.append(line)
    if size is not None:
        rows = rows[:size[1]]
    return size, cursor, rows


class Emulator:
    """One emulator window running command in directory."""
    name = ""
    cursor_colour = RED
    can_read = True

    def __init__(self, display, directory, command):
        self.display = display
        self.directory = directory
        self.dump = os.path.join(directory, "screen.dump")
        self.process = subprocess.Popen(self.argv(command), cwd=directory,
                                        env=self.environment(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        try:
            self.window = self.find_window()
        except RuntimeError:
            self.close()
            raise

    def find_window(self):
        return self.display.window_of(self.process.pid)

    def environment(self):
        env = dict(self.display.env)
        for k in ("LC_ALL", "LC_CTYPE", "TERMINFO", "TERMINFO_DIRS", "COLUMNS", "LINES"):
            env.pop(k, None)
        env["LANG"] = "C.UTF-8"
        return env

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    # -- what the screen shows
    def read(self):
        """(size, cursor, rows) as the emulator shows them now; size and
        cursor None where it does not tell."""
        with open(self.dump, encoding="utf-8", errors="replace") as f:
            return parse_dump(f.read())

    def wait_screen(self, check, timeout=8):
        """Until check(rows, cursor) holds; the last (size, cursor, rows)."""
        deadline = time.time() + timeout
        seen = (None, None, [])
        while True:
            try:
                seen = self.read()
                if check(seen[2], seen[1]):
                    return True, seen
            except (OSError, ValueError):
                pass
            if time.time() > deadline:
                return False, seen
            time.sleep(0.1)

    def cursor_pixels(self, cell=None, shots=3):
        """The pixels of the cursor's colour in a few screenshots, the most
        and the fewest (a blinking cursor is off in some of a second's
        shots); only those of the cell (row, column) where it is given.  The
        window has the focus first: an unfocused cursor is a hollow box."""
        from x_display import count_colour
        self.display.focus(self.window)
        counts = []
        for _ in range(shots):
            shot = self.display.screenshot(self.window)
            if cell is not None:
                shot = self.cell_of(shot, *cell)
            counts.append(count_colour(shot, self.cursor_colour, 12))
            time.sleep(0.15)
        return max(counts), min(counts)

    # The window's border around the cells, in pixels.
    border = 2

    def cell_of(self, shot, row, column, columns=80, rows=24):
        width, height, pixels = shot
        cw = (width - 2 * self.border) / columns
        ch = (height - 2 * self.border) / rows
        x0, y0 = int(self.border + column * cw), int(self.border + row * ch)
        x1, y1 = int(self.border + (column + 1) * cw), int(self.border + (row + 1) * ch)
        return x1 - x0, y1 - y0, [line[x0:x1] for line in pixels[y0:y1]]

    # -- what the user does
    def keys(self, *names):
        self.display.keys(self.window, *names)

    def type(self, text):
        self.display.type(self.window, text)

    def resize(self, columns, rows):
        self.display.resize_cells(self.window, columns, rows)


class Xterm(Emulator):
    name = "xterm"

    def argv(self, command):
        return ["xterm", "-geometry", "80x24", "-cr", "red", "-fg", "white", "-bg", "black",
                "-xrm", "XTerm*printFileImmediate: " + os.path.join(self.directory, "print"),
                "-xrm", "XTerm*printAttributes: 0",
                "-xrm", "XTerm*VT100.translations: #override Ctrl Shift <Key>F12: "
                        "print-immediate()",
                "-e"] + command

    def read(self):
        for old in glob.glob(os.path.join(self.directory, "print*")):
            os.unlink(old)
        self.display.keys(self.window, "ctrl+shift+F12")
        deadline = time.time() + 3
        while time.time() < deadline:
            found = glob.glob(os.path.join(self.directory, "print*"))
            if found:
                time.sleep(0.05)
                with open(found[0], encoding="utf-8", errors="replace") as f:
                    rows = f.read().split("\n")
                return None, None, [r.rstrip() for r in rows]
            time.sleep(0.05)
        raise OSError("xterm printed nothing")


class Urxvt(Emulator):
    name = "urxvt"

    def argv(self, command):
        return ["urxvt", "-geometry", "80x24", "-cr", "red", "-fg", "white", "-bg", "black",
                "-perl-lib", os.path.join(HERE, "urxvt"), "-pe", "screen_dump",
                "-e"] + command

    def environment(self):
        env = super().environment()
        env["QUORVELT_SCREEN_DUMP"] = self.dump
        return env


class St(Emulator):
    name = "st"
    cursor_colour = ST_CURSOR
    can_read = False

    def argv(self, command):
        self.stream = os.path.join(self.directory, "st.stream")
        return ["st", "-g", "80x24", "-o", self.stream, "-e"] + command

    def read(self):
        raise OSError("st's screen cannot be read back")

    def output(self):
        with open(self.stream, "rb") as f:
            return f.read()


class Vte(Emulator):
    name = "vte"

    def argv(self, command):
        self.control = os.path.join(self.directory, "vte.control")
        return ["/usr/bin/python3", os.path.join(HERE, "vte_host.py"), self.dump,
                self.control, self.directory] + command

    def find_window(self):
        return self.display.window_named("quorvelt-vte")

    def resize(self, columns, rows):
        with open(self.control + ".part", "w") as f:
            f.write("size %d %d\n" % (columns, rows))
        os.replace(self.control + ".part", self.control)


FAMILIES = {"xterm": Xterm, "urxvt": Urxvt, "st": St, "vte": Vte}

sys.path.insert(0, os.path.join(HERE, "..", "support"))
