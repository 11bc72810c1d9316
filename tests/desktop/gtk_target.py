#!/usr/bin/python3
"""A foreign GTK 3 application with one control; prints "ready" once its window is
active with the control focused.
Usage: gtk_target.py entry|late|password|button|drawing|nofocus|textview TEXT [REPEAT]
late: an entry that the window focuses again only a moment after it gets the focus back, as
LibreOffice does after another client's keyboard grab. drawing: a focused drawing area named
TEXT, as a program's own canvas is, which offers no text."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

LATE_MS = 10
kind = sys.argv[1]
text = (sys.argv[2] if len(sys.argv) > 2 else "") * (int(sys.argv[3]) if len(sys.argv) > 3 else 1)
window = Gtk.Window(title="target")
window.set_default_size(400, 200)
if kind in ("entry", "late", "password"):
    control = Gtk.Entry(text=text, visibility=kind != "password")
elif kind == "button":
    control = Gtk.Button(label=text)
elif kind == "drawing":
    control = Gtk.DrawingArea(can_focus=True)
    control.get_accessible().set_name(text)
elif kind == "textview":
    control = Gtk.TextView()
    control.get_buffer().set_text(text)
    control.get_buffer().place_cursor(control.get_buffer().get_start_iter())
    scroller = Gtk.ScrolledWindow()
    scroller.add(control)
else:
    control = Gtk.Label(label=text)
window.add(scroller if kind == "textview" else control)
window.connect("destroy", Gtk.main_quit)
window.show_all()
if kind != "nofocus":
    control.grab_focus()
if kind == "late":
    def refocus():
        control.grab_focus()
        return False

    def on_focus_in(*_):
        GLib.timeout_add(LATE_MS, refocus)
        return False

    def on_focus_out(*_):
        window.set_focus(None)
        return False

    window.connect("focus-in-event", on_focus_in)
    window.connect("focus-out-event", on_focus_out)
window.present()


def say_ready():
    print("ready", flush=True)
    return False


def settled():
    if window.is_active() and (kind == "nofocus" or control.has_focus()):
        # Below the text view's layout work, which runs in idle time: a long text is laid
        # out, and answers come promptly, by the time this runs.
        GLib.idle_add(say_ready, priority=GLib.PRIORITY_LOW)
        return False
    return True


GLib.timeout_add(20, settled)
Gtk.main()
