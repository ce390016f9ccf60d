"""The dialogue as a user meets it: xterm on a virtual X display, a shell's
two lines above, the tool's warning and prompt, and a name being typed with
the cursor after it.  Usage: terminal_shot.py QUORVELT OUT.png
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
import images  # noqa: E402
import x_display  # noqa: E402
import png  # noqa: E402

IMAGE_SIZE = 174848
TYPED = "u4c-brit.d64"
BACKGROUND = (0, 0, 0)

# What a shell shows before the tool starts; the folder is a real one, so
# that the tool runs where a user's image would be.
SHELL = r"""
cd "$HOME/c64/ultima4" || exit 1
printf '$ cd ~/c64/ultima4\n$ quorvelt\n'
exec "$QUORVELT"
"""


def text_of(display, window, directory, alive):
    """The rows that xterm shows, as it prints them on request."""
    for old in glob.glob(os.path.join(directory, "print*")):
        os.unlink(old)
    display.keys(window, "ctrl+shift+F12")
    deadline = time.time() + 5
    while time.time() < deadline and alive():
        found = glob.glob(os.path.join(directory, "print*"))
        if found:
            time.sleep(0.1)
            with open(found[0], encoding="utf-8", errors="replace") as f:
                return f.read()
        time.sleep(0.05)
    raise RuntimeError("xterm printed nothing" if alive() else "xterm ended early")


def wait_for(display, window, directory, needle, alive):
    deadline = time.time() + 15
    while time.time() < deadline:
        if not alive():
            raise RuntimeError("xterm ended early")
        text = text_of(display, window, directory, alive)
        if needle in text:
            return text
        time.sleep(0.2)
    raise RuntimeError("the terminal never showed %r; it showed:\n%s" % (needle, text))


def used_rows(image, margin):
    """The image cut below its last row that is not the background."""
    row_bytes = image.width * 3
    blank = bytes(BACKGROUND) * image.width
    last = 0
    for y in range(image.height):
        if image.rgb[y * row_bytes:(y + 1) * row_bytes] != blank:
            last = y
    return images.crop(image, 0, 0, image.width, min(image.height, last + 1 + margin))


def main():
    program, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    missing = x_display.missing("Xvfb", "xdotool", "xwd", "xterm")
    if missing:
        sys.exit("terminal_shot: missing %s" % " ".join(missing))
    home = tempfile.mkdtemp(prefix="quorvelt-pictures-")
    display = None
    term = None
    try:
        folder = os.path.join(home, "c64", "ultima4")
        os.makedirs(folder)
        with open(os.path.join(folder, "u4c-brit.d64"), "wb") as f:
            f.write(bytes(IMAGE_SIZE))
        with open(os.path.join(home, "start.sh"), "w") as f:
            f.write(SHELL)
        display = x_display.XDisplay(1280, 1024)
        env = dict(display.env, HOME=home, QUORVELT=program, TERM="xterm",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        term = subprocess.Popen(
            ["xterm", "-geometry", "80x25", "-fa", "DejaVu Sans Mono", "-fs", "14",
             "-fg", "#e0e0e0", "-bg", "black", "-cr", "#e0e0e0", "-b", "10",
             "-xrm", "XTerm*cursorBlink: false",
             "-xrm", "XTerm*printFileImmediate: " + os.path.join(home, "print"),
             "-xrm", "XTerm*printAttributes: 0",
             "-xrm", "XTerm*VT100.translations: #override Ctrl Shift <Key>F12: "
                     "print-immediate()",
             "-e", "sh", os.path.join(home, "start.sh")],
            env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        alive = lambda: term.poll() is None  # noqa: E731
        window = display.window_of(term.pid, alive=alive)
        wait_for(display, window, home, "u4c-brit.d64 )?", alive)
        display.type(window, TYPED)
        wait_for(display, window, home, ")? " + TYPED, alive)
        display.focus(window)
        time.sleep(0.5)
        shot = used_rows(display.screenshot(window), margin=10)
        with open(out, "wb") as f:
            f.write(png.encode(shot.width, shot.height, shot.rgb))
        print("terminal_shot: %s, %dx%d" % (out, shot.width, shot.height))
    finally:
        if term is not None and term.poll() is None:
            term.terminate()
            term.wait()
        if display is not None:
            display.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
