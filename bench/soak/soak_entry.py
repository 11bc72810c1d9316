#!/usr/bin/python3
"""The foreign control of the soak: a GTK 3 window with one entry. Each line read from
stdin becomes the entry's text; the window then takes the focus back and "ready" is printed
once the entry has it."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="soak")
window.set_default_size(300, 60)
entry = Gtk.Entry()
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def when_focused():
    if window.is_active() and entry.has_focus():
        print("ready", flush=True)
        return False
    return True


def take_focus():
    gdk_window = window.get_window()
    gdk_window.focus(GdkX11.x11_get_server_time(gdk_window))
    entry.grab_focus()
    GLib.timeout_add(5, when_focused)


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    entry.set_text(line.rstrip("\n"))
    take_focus()
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
take_focus()
Gtk.main()
