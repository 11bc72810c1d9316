#!/usr/bin/python3
"""A GTK 4 window titled "Parola 4" with an entry and a password entry, the password entry
focused. Usage: gtk4_password.py"""
import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gtk  # noqa: E402


def activate(app):
    window = Gtk.ApplicationWindow(application=app, title="Parola 4")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    secret = Gtk.PasswordEntry()
    box.append(Gtk.Entry(text="Kitap"))
    box.append(secret)
    window.set_child(box)
    window.present()
    secret.grab_focus()


application = Gtk.Application(application_id="io.github.zelto.Gtk4Password")
application.connect("activate", activate)
application.run()
