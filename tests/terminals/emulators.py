"""The terminal emulators of the tests, each started with one command on
a virtual display and read back as far as it lets itself be read:

    xterm   its screen as text by its print-immediate action (a key of the
            test's own translation writes the screen into a file);
    urxvt   its screen, size and cursor by a perl extension (urxvt/);
    vte     its screen, size and cursor by the host around the widget
            (vte_host.py), which also resizes it;
    st      nothing but what it was sent (its -o copy of the stream) and
            screenshots;
    screen  GNU screen in xterm: screen's own copy of its window
            (hardcopy);
    the others (kitty, Alacritty, Konsole, mlterm, zutty, qterminal,
            pterm, xfce4-terminal, and foot on Wayland) by their
            screenshots (screen_image.py).

Each runs with a configuration of the test's own (in the test's folder):
white on black, a steady red cursor where the emulator lets its colour be
chosen (so that a screenshot shows its shape), 80 x 24 cells, no menus,
tabs or scroll bars.
"""
import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import images  # noqa: E402
import screen_image  # noqa: E402

RED = (255, 0, 0)
ST_CURSOR = (204, 204, 204)
COLUMNS, ROWS = 80, 24


class CannotStart(RuntimeError):
    """The emulator ended before it showed its window: it cannot be brought
    up on this machine (no GL, no font, no display it can use)."""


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
    # The cursor's colour; None where it is the text's and only a blank
    # cell shows it.
    cursor_colour = RED
    can_read = True
    # Read from screenshots: the sample is shown first.
    by_image = False
    # The emulator draws DECSCUSR's shapes (else it ignores them).
    shows_shapes = True
    # It draws with OpenGL, which Xvfb has only as Mesa's software renderer.
    software_gl = False
    # It draws the thin shapes in the text's colour, only the block in the
    # cursor's own (mlterm): the shapes are counted in their cell, by both.
    thin_shapes_in_text_colour = False

    def __init__(self, display, directory, command):
        self.display = display
        self.directory = directory
        self.dump = os.path.join(directory, "screen.dump")
        self.columns, self.rows = COLUMNS, ROWS
        self.reader = None
        self.process = self.start(self.argv(command))
        try:
            self.window = self.find_window()
            if self.by_image:
                self.learn()
        except RuntimeError as error:
            ended = not self.alive()
            self.close()
            if ended:
                raise CannotStart("%s ended at once: %s" % (self.name, self.log())) from None
            raise RuntimeError("%s (%s)" % (error, self.log())) from None

    def log(self):
        """What the emulator wrote on its standard error (the last lines)."""
        try:
            with open(os.path.join(self.directory, "emulator.log"), errors="replace") as f:
                return " | ".join(f.read().splitlines()[-5:])
        except OSError:
            return ""

    def start(self, argv):
        with open(os.path.join(self.directory, "emulator.log"), "w") as log:
            return subprocess.Popen(argv, cwd=self.directory, env=self.environment(),
                                    stdout=log, stderr=log)

    def find_window(self):
        return self.display.window_of(self.process.pid, alive=self.alive)

    def alive(self):
        return self.process.poll() is None

    def environment(self):
        env = dict(self.display.env)
        for k in ("LC_ALL", "LC_CTYPE", "TERMINFO", "TERMINFO_DIRS", "COLUMNS", "LINES", "TERM"):
            env.pop(k, None)
        env["LANG"] = "C.UTF-8"
        # The emulator's own settings, apart from the user's.
        env["HOME"] = self.directory
        env["XDG_CONFIG_HOME"] = os.path.join(self.directory, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.directory, ".local", "share")
        env["XDG_CACHE_HOME"] = os.path.join(self.directory, ".cache")
        if self.software_gl:
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        return env

    def config_file(self, relative, text):
        path = os.path.join(self.directory, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    # -- the sample, for an emulator read from its screenshots
    def learn(self, timeout=15):
        deadline = time.time() + timeout
        while True:
            try:
                self.reader = screen_image.Reader(self.screenshot(), self.columns)
                # (A glyph drawn outside its cell, as mlterm's "_", is
                # missed and read as a blank.)
                if len(self.reader.templates) >= len(screen_image.CHARACTERS) - 3:
                    break
            except (RuntimeError, OSError, subprocess.CalledProcessError):
                pass
            if time.time() > deadline:
                raise RuntimeError("%s never showed the sample" % self.name)
            time.sleep(0.1)
        open(os.path.join(self.directory, "sampled"), "w").close()
        # The size the emulator made its screen (not every one takes 80 x
        # 24 cells exactly).
        size = os.path.join(self.directory, "size")
        while not os.path.exists(size):
            if time.time() > deadline:
                raise RuntimeError("%s: the shell never told the size" % self.name)
            time.sleep(0.05)
        with open(size) as f:
            self.rows, self.columns = (int(n) for n in f.read().split())

    def screenshot(self):
        return self.display.screenshot(self.window)

    # -- what the screen shows
    def read(self):
        """(size, cursor, rows) as the emulator shows them now; size and
        cursor None where it does not tell."""
        if self.by_image:
            shot = self.screenshot()
            rows = self.reader.rows(shot, self.rows, self.columns)
            cursor = None
            if self.cursor_colour is not None:
                found = self.reader.cursor(shot, self.rows, self.columns)
                cursor = found[:2] if found else None
            else:
                # Where the cursor is the text's colour, a cell of it over
                # a blank is read as no character.
                rows = [r[:-1].rstrip() if r.endswith(("?", "_")) else r for r in rows]
            return (self.columns, self.rows), cursor, rows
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
            except (OSError, ValueError, subprocess.CalledProcessError):
                pass
            if time.time() > deadline:
                return False, seen
            time.sleep(0.1)

    def focus(self):
        self.display.focus(self.window)

    def cursor_pixels(self, cell=None, shots=3):
        """The pixels of the cursor's colour in a few screenshots, the most
        and the fewest; only those of the cell (row, column) where it is
        given.  A blinking cursor is off in some of them: the shots go on,
        for a second and a half at most, until one shows it.  The window
        has the focus first: an unfocused cursor is a hollow box."""
        self.focus()
        counts = []
        deadline = time.time() + 1.5
        while len(counts) < shots or (max(counts) == 0 and time.time() < deadline):
            shot = self.screenshot()
            if cell is not None:
                shot = self.cell_of(shot, *cell)
            if self.cursor_colour is None:
                counts.append(images.bright_mask(shot).count(1))
            elif cell is not None and self.thin_shapes_in_text_colour:
                counts.append(images.count_red(shot) + images.bright_mask(shot).count(1))
            elif self.cursor_colour == RED:
                counts.append(images.count_red(shot))
            else:
                counts.append(images.count_colour(shot, self.cursor_colour, 12))
            time.sleep(0.15)
        return max(counts), min(counts)

    # The window's border around the cells, in pixels (where the sample
    # does not tell).
    border = 2

    def cell_of(self, shot, row, column):
        if self.reader is not None:
            return images.crop(shot, *self.reader.cell_box(row, column))
        cw = (shot.width - 2 * self.border) / self.columns
        ch = (shot.height - 2 * self.border) / self.rows
        x0, y0 = int(self.border + column * cw), int(self.border + row * ch)
        x1, y1 = int(self.border + (column + 1) * cw), int(self.border + (row + 1) * ch)
        return images.crop(shot, x0, y0, x1 - x0, y1 - y0)

    # -- what the user does
    def keys(self, *names):
        self.display.keys(self.window, *names)

    def type(self, text):
        self.display.type(self.window, text)

    def resize(self, columns, rows):
        if self.reader is None:
            self.display.resize_cells(self.window, columns, rows)
        else:
            # The window made so many cells larger or smaller, in pixels (not
            # every emulator asks its window to grow by whole cells).
            shot = self.screenshot()
            width = shot.width + round((columns - self.columns) * self.reader.cell_width)
            height = shot.height + round((rows - self.rows) * self.reader.cell_height)
            self.display.resize_pixels(self.window, width, height)
        self.columns, self.rows = columns, rows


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
        return self.display.window_named("quorvelt-vte", alive=self.alive)

    def resize(self, columns, rows):
        with open(self.control + ".part", "w") as f:
            f.write("size %d %d\n" % (columns, rows))
        os.replace(self.control + ".part", self.control)


class Screen(Xterm):
    """GNU screen as the program's terminal, in an xterm (which the keys
    are typed into, as a user of screen types them)."""
    name = "screen"
    shows_shapes = False

    def argv(self, command):
        self.session = "quorvelt-test"
        self.screendir = os.path.join(self.directory, ".screen")
        os.makedirs(self.screendir, mode=0o700, exist_ok=True)
        # (Without autodetach off, screen outlives its xterm, detached.)
        conf = self.config_file("screenrc", "startup_message off\nvbell off\nautodetach off\n")
        return super().argv(["screen", "-S", self.session, "-c", conf] + command)

    def environment(self):
        env = super().environment()
        env["SCREENDIR"] = self.screendir
        env["TERM"] = "xterm"
        return env

    def close(self):
        try:
            self.screen("-X", "quit")
        except (subprocess.SubprocessError, OSError):
            pass
        super().close()

    def screen(self, *command):
        return subprocess.run(["screen", "-S", self.session, "-p", "0"] + list(command),
                              env=self.environment(), check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=5).stdout

    def read(self):
        copy = os.path.join(self.directory, "hardcopy")
        if os.path.exists(copy):
            os.unlink(copy)
        self.screen("-X", "hardcopy", copy)
        deadline = time.time() + 3
        while not os.path.exists(copy):
            if time.time() > deadline:
                raise OSError("screen wrote no hardcopy")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(copy, "rb") as f:
            data = f.read()
        # screen writes the letters of Latin-1 as Latin-1, the rest as UTF-8.
        rows = []
        for line in data.split(b"\n"):
            try:
                rows.append(line.decode("utf-8").rstrip())
            except UnicodeDecodeError:
                rows.append(line.decode("latin-1").rstrip())
        # (Its cursor is not asked for: a query of screen's, -Q info, holds
        # back the output of the window's next program.)
        return None, None, rows[:self.rows]


# -- the emulators read from their screenshots

class Kitty(Emulator):
    name = "kitty"
    software_gl = True
    by_image = True

    def argv(self, command):
        conf = self.config_file(".config/kitty/kitty.conf", """\
font_family DejaVu Sans Mono
font_size 11
foreground #ffffff
background #000000
cursor #ff0000
cursor_blink_interval 0
initial_window_width 80c
initial_window_height 24c
remember_window_size no
window_padding_width 0
enable_audio_bell no
""")
        return ["kitty", "--config", conf] + command


class Alacritty(Emulator):
    name = "alacritty"
    software_gl = True
    by_image = True

    def argv(self, command):
        conf = self.config_file(".config/alacritty/alacritty.yml", """\
window:
  dimensions: {columns: 80, lines: 24}
font:
  normal: {family: DejaVu Sans Mono}
  size: 11
colors:
  primary: {background: '#000000', foreground: '#ffffff'}
  cursor: {text: '#000000', cursor: '#ff0000'}
cursor:
  blink_interval: 0
  style: {blinking: Never}
""")
        return ["alacritty", "--config-file", conf, "-e"] + command


class Konsole(Emulator):
    name = "konsole"
    by_image = True

    def argv(self, command):
        self.config_file(".local/share/konsole/quorvelt.profile", """\
[General]
Name=quorvelt
TerminalColumns=80
TerminalRows=24
TerminalMargin=1
Environment=TERM=xterm-256color
[Appearance]
ColorScheme=WhiteOnBlack
Font=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0
[Cursor Options]
UseCustomCursorColor=true
CustomCursorColor=255,0,0
BlinkingCursorEnabled=false
[Scrolling]
ScrollBarPosition=2
""")
        self.config_file(".config/konsolerc", """\
[Desktop Entry]
DefaultProfile=quorvelt.profile
[MainWindow]
MenuBar=Disabled
ToolBarsMovable=Disabled
[TabBar]
TabBarVisibility=AlwaysHideTabBar
""")
        return ["konsole", "--nofork", "--profile", "quorvelt", "--hide-menubar",
                "--hide-tabbar", "-e"] + command


class Mlterm(Emulator):
    name = "mlterm"
    by_image = True
    thin_shapes_in_text_colour = True

    def argv(self, command):
        return ["mlterm", "--geometry=80x24", "--fg=white", "--bg=black", "--crbg=red",
                "--crfg=black", "--sbmod=none", "--fontsize=14",
                "-e"] + command


class Zutty(Emulator):
    name = "zutty"
    software_gl = True
    by_image = True
    shows_shapes = False

    def argv(self, command):
        return ["zutty", "-font", "DejaVuSansMono", "-fontsize", "14", "-geometry", "80x24",
                "-fg", "#ffffff", "-bg", "#000000", "-cr", "#ff0000", "-quiet", "-e"] + command


class Qterminal(Emulator):
    name = "qterminal"
    by_image = True
    cursor_colour = None  # the text's colour: qterminal has no setting for it

    def argv(self, command):
        self.config_file(".config/qterminal.org/qterminal.ini", """\
[General]
fontFamily=DejaVu Sans Mono
fontSize=10
colorScheme=WhiteOnBlack
MenuVisible=false
HideTabBarWithOneTab=true
ScrollbarPosition=0
AskOnExit=false
SaveSizeOnExit=false
SavePosOnExit=false
TerminalMargin=0
[MainWindow]
size=@Size(800 560)
""")
        return ["qterminal", "-e"] + command


class Pterm(Emulator):
    name = "pterm"
    by_image = True
    shows_shapes = False

    def argv(self, command):
        return ["pterm", "-geometry", "80x24", "-fg", "white", "-bg", "black", "-cbg", "red",
                "-cfg", "black", "-fn", "client:DejaVu Sans Mono 10",
                "-xrm", "pterm.BlinkCur: 0", "-e"] + command


class Xfce4Terminal(Emulator):
    name = "xfce4-terminal"
    by_image = True

    def argv(self, command):
        self.config_file(".config/xfce4/terminal/terminalrc", """\
[Configuration]
FontName=DejaVu Sans Mono 10
ColorForeground=#ffffff
ColorBackground=#000000
ColorCursor=#ff0000
ColorCursorUseDefault=FALSE
ColorCursorForeground=#000000
MiscCursorBlinks=FALSE
MiscMenubarDefault=FALSE
MiscToolbarDefault=FALSE
MiscBordersDefault=TRUE
ScrollingBar=TERMINAL_SCROLLBAR_NONE
MiscDefaultGeometry=80x24
MiscConfirmClose=FALSE
""")
        return ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
                "--hide-scrollbar", "--geometry=80x24", "-x"] + command


class Foot(Emulator):
    """foot on the headless Wayland display, as the display's user."""
    name = "foot"
    by_image = True

    def argv(self, command):
        conf = self.config_file(".config/foot/foot.ini", """\
font=DejaVu Sans Mono:size=11
pad=0x0
[cursor]
color=000000 ff0000
blink=no
[colors]
foreground=ffffff
background=000000
""")
        for root, dirs, files in os.walk(self.directory):
            for name in dirs + files:
                self.display.hand_over(os.path.join(root, name))
        self.display.hand_over(self.directory)
        return ["foot", "--config", conf, "--window-size-chars=80x24"] + command

    def start(self, argv):
        with open(os.path.join(self.directory, "emulator.log"), "w") as log:
            return self.display.spawn(argv, env=self.environment(), cwd=self.directory,
                                      stdout=log, stderr=log)

    def environment(self):
        env = super().environment()
        env.pop("DISPLAY", None)
        return env

    def focus(self):
        self.display.focus(self.window)


FAMILIES = {"xterm": Xterm, "urxvt": Urxvt, "st": St, "vte": Vte, "screen": Screen,
            "kitty": Kitty, "alacritty": Alacritty, "konsole": Konsole, "mlterm": Mlterm,
            "zutty": Zutty, "qterminal": Qterminal, "pterm": Pterm,
            "xfce4-terminal": Xfce4Terminal, "foot": Foot}
# The commands each family needs beside its display.
COMMANDS = {"xterm": ["xterm"], "urxvt": ["urxvt"], "st": ["st"], "vte": [],
            "screen": ["screen", "xterm"], "kitty": ["kitty"], "alacritty": ["alacritty"],
            "konsole": ["konsole"], "mlterm": ["mlterm"], "zutty": ["zutty"],
            "qterminal": ["qterminal"], "pterm": ["pterm"],
            "xfce4-terminal": ["xfce4-terminal"], "foot": ["foot", "sway", "grim", "wtype",
                                                           "swaymsg"]}
WAYLAND = {"foot"}
