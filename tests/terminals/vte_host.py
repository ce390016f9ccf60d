"""A VTE terminal widget (GNOME Terminal's, xfce4-terminal's) in a window of
its own, running a command, for the tests: every 50 ms its screen, size and
cursor go into the dump file; a line "size COLUMNS ROWS" in the control
file resizes it as a window resize would (VTE re-wraps its lines then).

    vte_host.py DUMP CONTROL DIRECTORY COMMAND...
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Vte", "2.91")
from gi.repository import Gdk, GLib, Gtk, Vte  # noqa: E402


def main():
    dump, control, directory = sys.argv[1:4]
    command = sys.argv[4:]
    window = Gtk.Window(title="quorvelt-vte")
    terminal = Vte.Terminal()
    terminal.set_size(80, 24)
    red = Gdk.RGBA()
    red.parse("#ff0000")
    terminal.set_color_cursor(red)
    terminal.set_cursor_blink_mode(Vte.CursorBlinkMode.OFF)
    window.add(terminal)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    env = [k + "=" + v for k, v in os.environ.items() if k not in ("TERM", "COLUMNS", "LINES")]
    env.append("TERM=xterm-256color")
    terminal.spawn_async(Vte.PtyFlags.DEFAULT, directory, command, env,
                         GLib.SpawnFlags.DEFAULT, None, None, -1, None, None, None)

    def tick():
        if os.path.exists(control):
            with open(control) as c:
                words = c.read().split()
            os.unlink(control)
            if len(words) == 3 and words[0] == "size":
                # The window takes the size the terminal asks for, as when
                # the user drags its border to that many cells.
                columns, rows = int(words[1]), int(words[2])
                cw, ch = terminal.get_char_width(), terminal.get_char_height()
                width, height = window.get_size()
                pad_x = width - cw * terminal.get_column_count()
                pad_y = height - ch * terminal.get_row_count()
                terminal.set_size(columns, rows)
                window.resize(pad_x + cw * columns, pad_y + ch * rows)
        # Rows count from the top of the scrollback; the screen is its end.
        top = int(terminal.get_vadjustment().get_upper()) - terminal.get_row_count()
        rows = []
        for r in range(terminal.get_row_count()):
            # (The last column is taken only with the end past it.)
            text = terminal.get_text_range(top + r, 0, top + r,
                                           terminal.get_column_count(), None)[0]
            rows.append(text.rstrip("\n"))
        column, row = terminal.get_cursor_position()
        out = "size %d %d\ncursor %d %d\n" % (terminal.get_column_count(),
                                             terminal.get_row_count(), row - top, column)
        out += "".join(r.rstrip() + "\n" for r in rows)
        with open(dump + ".part", "w", encoding="utf-8") as f:
            f.write(out)
        os.replace(dump + ".part", dump)
        return True

    GLib.timeout_add(50, tick)
    Gtk.main()


if __name__ == "__main__":
    main()
