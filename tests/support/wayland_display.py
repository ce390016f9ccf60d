"""A headless Wayland display (sway) for the tests on Wayland terminal
emulators: the compositor drawing in memory (no GPU, no input devices),
keys typed through the virtual keyboard protocol (wtype), windows floated
and resized by sway's IPC (swaymsg), and screenshots taken by grim.

sway refuses to run as root.  Run as root, the display runs every client
as an unprivileged system user of its own, made the first time it is
needed; the tests' folders are handed to that user.
"""
import grp
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time

import images

USER = "quorvelt-wayland"


def missing(*commands):
    return [c for c in commands if shutil.which(c) is None]


def user_ids():
    """(uid, gid) of the user the display runs as; made where needed."""
    if os.getuid() != 0:
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


class WaylandDisplay:
    def __init__(self, width=1280, height=1024):
        self.uid, self.gid = user_ids()
        self.home = tempfile.mkdtemp(prefix="quorvelt-wayland-")
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as f:
            # Every window floats where it opens, at the size it asks for,
            # without a border, as on a desktop that tiles nothing.
            f.write("output HEADLESS-1 resolution %dx%d position 0 0\n"
                    "default_border none\ndefault_floating_border none\n"
                    "for_window [app_id=\".*\"] floating enable, move position 0 0\n"
                    "focus_follows_mouse no\n" % (width, height))
        self.hand_over(self.home)
        self.hand_over(self.runtime)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                    "LANG": "C.UTF-8", "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_HEADLESS_OUTPUTS": "1"}
        self.log = open(os.path.join(self.home, "sway.log"), "w")
        self.server = self.spawn(["sway", "-c", config], stdout=self.log, stderr=self.log)
        deadline = time.time() + 10
        while True:
            sockets = [n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                       and not n.endswith(".lock")]
            ipc = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
            if sockets and ipc:
                break
            if self.server.poll() is not None or time.time() > deadline:
                self.close()
                raise RuntimeError("sway did not start")
            time.sleep(0.05)
        self.env["WAYLAND_DISPLAY"] = sockets[0]
        self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc[0])

    def hand_over(self, path):
        if os.getuid() == 0:
            os.chown(path, self.uid, self.gid)

    def demote(self):
        if os.getuid() == 0:
            os.setgroups([])
            os.setgid(self.gid)
            os.setuid(self.uid)

    def spawn(self, argv, env=None, **kwargs):
        """A client of the display, as the display's user."""
        return subprocess.Popen(argv, env=env or self.env, preexec_fn=self.demote, **kwargs)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, preexec_fn=self.demote, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # -- windows
    def windows(self):
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.run("swaymsg", "-t", "get_tree")))
        return found

    def window_of(self, pid, timeout=10, alive=lambda: True):
        deadline = time.time() + timeout
        while time.time() < deadline and alive():
            for node in self.windows():
                if node["pid"] == pid and node["rect"]["width"] > 0:
                    return node["pid"]
            time.sleep(0.05)
        raise RuntimeError("no window for process %d" % pid)

    def rect(self, pid):
        for node in self.windows():
            if node["pid"] == pid:
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
        raise RuntimeError("the window of process %d is gone" % pid)

    def resize_pixels(self, pid, width, height):
        self.run("swaymsg", "[pid=%d] resize set width %d px height %d px" % (pid, width, height))

    def focus(self, pid):
        self.run("swaymsg", "[pid=%d] focus" % pid, check=False)

    # -- what the user does (into the focused window)
    # Each wtype is a virtual keyboard of its own, with a keymap of its
    # own: keys sent at once after it may reach the client before the
    # keymap does, and are lost.  So each call waits a little first.
    def keys(self, pid, *names):
        """Key presses by their names (Delete, Insert, Home, Left, ...,
        ctrl+c)."""
        argv = ["wtype", "-s", "150"]
        for name in names:
            *mods, key = name.split("+")
            for m in mods:
                argv += ["-M", m]
            argv += ["-k", key]
            for m in mods:
                argv += ["-m", m]
            argv += ["-s", "30"]
        self.run(*argv)

    def type(self, pid, text):
        self.run("wtype", "-s", "150", "-d", "30", text)

    def screenshot(self, pid):
        """The window's pixels (an images.Image)."""
        x, y, w, h = self.rect(pid)
        return images.from_ppm(self.run("grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, w, h),
                                        "-"))
