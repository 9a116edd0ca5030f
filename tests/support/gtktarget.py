#!/usr/bin/env python3
# A GTK 3 typing target: two entries and a count of Enter presses, written to
# the file named as the argument on every change (first field, second field,
# count, one a line), as the Qt target does. Prints its X window id (0 on
# Wayland) once the window is shown; ends on SIGTERM.
import os
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

out = sys.argv[1]
window = Gtk.Window(title="GTK target")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
first, second = Gtk.Entry(), Gtk.Entry()
enters = 0


def write(*_):
    # Whole or not at all, as the Qt target's QSaveFile: a reader never sees
    # the file half written.
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write(f"{first.get_text()}\n{second.get_text()}\n{enters}\n")
    os.replace(out + ".new", out)


def enter(entry):
    global enters
    enters += 1
    write()


for entry in (first, second):
    entry.connect("changed", write)
    entry.connect("activate", enter)
    box.pack_start(entry, False, False, 0)
window.add(box)
window.set_default_size(400, 120)
window.connect("destroy", Gtk.main_quit)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
window.show_all()
first.grab_focus()
write()
gdk_window = window.get_window()
xid = gdk_window.get_xid() if hasattr(gdk_window, "get_xid") else 0
print(xid, flush=True)
Gtk.main()
