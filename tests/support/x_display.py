"""A virtual X display (Xvfb) for the tests on real terminal emulators: the
display itself, keys typed as a person types them (XTEST, through xdotool,
into the focused window, so that the emulator maps them as it maps real
keys), windows found and resized, and screenshots (images.py).
"""
import os
import shutil
import subprocess
import time

import images


def missing(*commands):
    """The commands of this list that are not on PATH."""
    return [c for c in commands if shutil.which(c) is None]


class XDisplay:
    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        # The number is told a moment before every client is let in: until a
        # client gets in, the display is not taken for ready.
        deadline = time.time() + 10
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            if time.time() > deadline:
                self.close()
                raise RuntimeError("Xvfb lets no client in")
            time.sleep(0.05)

    def close(self):
        self.server.terminate()
        self.server.wait()

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout

    def window_of(self, pid, timeout=10, alive=lambda: True):
        """The visible window of process pid, once it has one (while alive()
        says the process runs)."""
        deadline = time.time() + timeout
        while time.time() < deadline and alive():
            out = self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                           check=False).split()
            if out:
                return out[-1]
            time.sleep(0.05)
        raise RuntimeError("no window for process %d" % pid)

    def window_named(self, name, timeout=10, alive=lambda: True):
        deadline = time.time() + timeout
        while time.time() < deadline and alive():
            out = self.run("xdotool", "search", "--onlyvisible", "--name", name,
                           check=False).split()
            if out:
                return out[-1]
            time.sleep(0.05)
        raise RuntimeError("no window named %s" % name)

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window, check=False)

    def keys(self, window, *names):
        """Key presses by their X names (Delete, Insert, Home, Left, ...)."""
        self.focus(window)
        self.run("xdotool", "key", "--delay", "30", *names)

    def type(self, window, text):
        self.focus(window)
        self.run("xdotool", "type", "--delay", "30", text)

    def resize_cells(self, window, columns, rows):
        """The window resized to a size in character cells, as by a user
        dragging its border (the emulator's size hints say the cell size)."""
        self.run("xdotool", "windowsize", "--usehints", window, str(columns), str(rows))

    def resize_pixels(self, window, width, height):
        self.run("xdotool", "windowsize", window, str(width), str(height))

    def hand_over(self, path):
        """(The X display's clients run as the test's own user.)"""

    def screenshot(self, window):
        """The window's pixels (an images.Image)."""
        data = subprocess.run(["xwd", "-silent", "-id", window], env=self.env,
                              check=True, stdout=subprocess.PIPE).stdout
        return images.from_xwd(data)
