#!/usr/bin/python3
"""Key-to-filled-box time of the lookup key on Wayland, inside the tests' headless KWin
session with the KDE portal (tests/desktop/kwin_session.sh): gedit, native on Wayland, in
front holding one word with the caret after it, a real Alt+Shift+F9 through KWin's fake
input. Every moment is taken where the messages pass, by monitors of the session and the
accessibility buses (no program's event loop stands between): the key leaving the key
client, KWin's shortcut service reporting it, the portal's Activated signal, Zelto's search
box reporting the word (Qt reports it only while someone listens: a listener here asks for
it), and, told by a KWin script, Zelto's window taking damage and becoming the active
window.

Prints for the target gedit_wayland, as the X11 targets do, p50/p95 from the key press to
the filled box (p50_ms) and to the answer painted with Zelto in front (painted_p50_ms), the
same from the portal's Activated signal (from_activated_..._ms), and where the time before
goes: key to KWin's report of the shortcut (kwin_...), key to Activated (activated_...).
Zelto reads gedit over a connection of their own (libatspi's direct one), which no monitor
sees: from Activated on, the time is Zelto's and the accessibility calls'.

Exits 77 where gedit is not installed.

usage: bench_lookup_wayland.py SOURCE_DIR ZELTO MKDICT FAKEINPUT LOOKUPS [KEY_GAP_MS]
KEY_GAP_MS: the time between one key and the next, as a hand types them (else all at once);
the time runs from the press of the last, which the desktop reports."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

source_dir, program, mkdict, fakeinput, lookups = sys.argv[1:6]
key_gap_ms = sys.argv[6] if len(sys.argv) > 6 else "0"
sys.path.insert(0, os.path.join(source_dir, "tests", "reliability"))
from lookupfigures import LOOKUP_TIMEOUT, PAINT_QUIET, WARM_UP, WORDS, report  # noqa: E402
from zeltodesk import Zelto, children, find, wait_for, word_list  # noqa: E402

NAME = "gedit_wayland"
# The name the KWin script calls; owned here so the bus takes its calls, heard by the monitor.
BENCH_SERVICE = "org.zelto.BenchLookup"
KEYS = ["56", "42", "67"]  # Left Alt, Left Shift, F9
# Zelto's windows by their process: its window is made anew each time it comes back.
WATCH_SCRIPT = """
function tell(what) { callDBus("%(service)s", "/", "%(service)s", what); }
function watch(window) {
    if (window && window.pid === %(pid)d) window.damaged.connect(function () { tell("damaged"); });
}
workspace.clientList().forEach(watch);
workspace.clientAdded.connect(watch);
workspace.clientActivated.connect(function (window) {
    tell(window && window.pid === %(pid)d ? "front" : "behind");
});
"""
ACTIVATE_SCRIPT = """
workspace.clientList().forEach(function (window) {
    if (window.pid === %d) workspace.activeClient = window;
});
"""


class Heard:
    """What a message on the bus said, taken as it came: the message itself is the filter's
    to drop."""

    def __init__(self, message):
        self.kind = message.get_message_type()
        self.interface, self.member = message.get_interface(), message.get_member()
        self.sender, self.destination = message.get_sender(), message.get_destination()
        body = message.get_body() if self.member == "TextChanged" else None
        self.body = body.unpack() if body is not None else None


class BusMonitor:
    """Every message on a bus, with the moment the monitor had it."""

    def __init__(self, address):
        self.messages = []
        self.lock = threading.Lock()
        self.monitoring = False
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.filter = self.connection.add_filter(self._heard)
        self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                                  GLib.Variant("(asu)", ([], 0)), None,
                                  Gio.DBusCallFlags.NONE, 2000, None)
        self.monitoring = True

    def _heard(self, connection, message, incoming):
        if not self.monitoring:
            return message  # the answer to BecomeMonitor
        with self.lock:
            self.messages.append((time.monotonic(), Heard(message)))
        return None  # a monitor answers nothing

    def close(self):
        self.connection.remove_filter(self.filter)
        self.connection.close_sync(None)

    def take(self):
        with self.lock:
            taken, self.messages = self.messages, []
        return taken


def call(bus, service, path, interface, method, arguments=None, reply="()"):
    return bus.call_sync(service, path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def names_of(bus, pid):
    """The unique names on a bus of the process pid's connections."""
    names = set()
    for name in call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "ListNames", reply="(as)")[0]:
        if name.startswith(":"):
            try:
                if call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                        GLib.Variant("(s)", (name,)), "(u)")[0] == pid:
                    names.add(name)
            except GLib.Error:
                pass
    return names


def run_script(bus, folder, name, text):
    """Loads and starts a KWin script; one of the same name goes first."""
    path = os.path.join(folder, name + ".js")
    with open(path, "w") as out:
        out.write(text)
    call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
         GLib.Variant("(s)", (name,)), "(b)")
    call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
         GLib.Variant("(ss)", (path, name)), "(i)")
    call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")


class Gedit:
    """gedit, native on Wayland, its new document's view holding the word to look up."""

    def __init__(self, root):
        home = os.path.join(root, "gedit")
        os.makedirs(home)
        self.proc = subprocess.Popen(
            ["gedit", "--standalone", "-s"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=dict(os.environ, GDK_BACKEND="wayland", HOME=home, GSETTINGS_BACKEND="memory",
                     GDK_DEBUG="no-portals"))
        self.view = wait_for(self._focused_view, 60, "gedit to focus its document")

    def _app(self):
        for app in children(Atspi.get_desktop(0)):
            try:
                if app.get_process_id() == self.proc.pid:
                    return app
            except GLib.Error:
                pass
        return None

    def _focused_view(self):
        app = self._app()
        view = find(app, "text") if app else None
        if view and view.get_state_set().contains(Atspi.StateType.FOCUSED):
            return view
        return None

    def active(self):
        app = self._app()
        return app is not None and any(
            window.get_state_set().contains(Atspi.StateType.ACTIVE) for window in children(app))

    def show(self, word):
        Atspi.EditableText.set_text_contents(self.view, word)
        Atspi.Text.set_caret_offset(self.view, len(word))

    def holds(self, word):
        text = Atspi.Text.get_text(self.view, 0, Atspi.Text.get_character_count(self.view))
        return (text == word
                and Atspi.Text.get_caret_offset(self.view) == len(word)
                and self.view.get_state_set().contains(Atspi.StateType.FOCUSED))

    def close(self):
        self.proc.kill()
        self.proc.wait(10)


class Timeline:
    """One lookup's moments, read from what the monitors heard."""

    def __init__(self, pressed, session, a11y, zelto_a11y, word):
        self.pressed = pressed
        self.kwin = self.activated = self.filled = None
        self.front = self.damaged = None
        for at, message in session:
            kind, member = message.kind, message.member
            if kind == Gio.DBusMessageType.SIGNAL:
                if member == "globalShortcutPressed" and self.kwin is None:
                    self.kwin = at
                elif (member == "Activated" and self.activated is None
                      and message.interface == "org.freedesktop.portal.GlobalShortcuts"):
                    self.activated = at
            elif (kind == Gio.DBusMessageType.METHOD_CALL
                  and message.destination == BENCH_SERVICE):
                if member == "front":
                    self.front = self.front or at
                elif member == "behind":
                    self.front = None
                elif member == "damaged":
                    self.damaged = at
        for at, message in a11y:
            if (self.filled is None and message.member == "TextChanged"
                    and message.sender in zelto_a11y and message.body[0] == "insert"
                    and message.body[3] == word):
                self.filled = at

    def painted(self):
        if self.front is None or self.damaged is None or self.filled is None:
            return None
        return max(self.front, self.damaged, self.filled)


def lookup(zelto, gedit, bus, folder, monitors, zelto_a11y, word):
    """The timeline of one lookup of word, or None when the box did not come to hold it."""
    session, a11y = monitors
    gedit.show(word)
    run_script(bus, folder, "zeltoactivate", ACTIVATE_SCRIPT % gedit.proc.pid)
    wait_for(lambda: gedit.active() and gedit.holds(word) and not zelto.active(), 10,
             "gedit in front holding " + word)
    time.sleep(0.2)  # as a person's press would come, not on the heels of the click
    session.take()
    a11y.take()
    keys = subprocess.run([fakeinput, "-t", "-g", key_gap_ms] + KEYS, capture_output=True,
                          text=True, check=True)
    pressed = float(keys.stdout)
    deadline = time.monotonic() + LOOKUP_TIMEOUT
    heard_session, heard_a11y = [], []
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        time.sleep(0.02)
        while context.iteration(False):  # the listener's events, not to pile up
            pass
        heard_session += session.take()
        heard_a11y += a11y.take()
        timeline = Timeline(pressed, heard_session, heard_a11y, zelto_a11y, word)
        painted = timeline.painted()
        if painted is not None and time.monotonic() - painted > PAINT_QUIET:
            return timeline if zelto.search_text() == word else None
    return None


def main():
    if not shutil.which("gedit"):
        print(NAME + "_error: gedit is not installed")
        return 77
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    owned = threading.Event()
    Gio.bus_own_name_on_connection(bus, BENCH_SERVICE, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: owned.set(), None)
    session = BusMonitor(Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None))
    words = [WORDS[(i * 37) % len(WORDS)] for i in range(int(lookups) + WARM_UP)]
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, word_list(root, WORDS), root).start()
        gedit = None
        try:
            wait_for(lambda: any(path.endswith("/zelto") for path in call(
                bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                "allComponents", reply="(ao)")[0]), 10, "Zelto's shortcut at the desktop")
            a11y_address = call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                "GetAddress", reply="(s)")[0]
            a11y = BusMonitor(a11y_address)
            a11y_bus = Gio.DBusConnection.new_for_address_sync(
                a11y_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            while not owned.is_set():
                GLib.MainContext.default().iteration(True)
            run_script(bus, root, "zeltowatch",
                       WATCH_SCRIPT % {"service": BENCH_SERVICE, "pid": zelto.pid})
            gedit = Gedit(root)
            zelto_a11y = names_of(a11y_bus, zelto.pid)
            # Qt sends the search box's text changes only while someone listens for them.
            listener = Atspi.EventListener.new(lambda event: None)
            listener.register("object:text-changed:insert")
            series = {key: [] for key in ("", "painted_", "from_activated_",
                                          "from_activated_painted_", "kwin_", "activated_")}
            for i, word in enumerate(words):
                timeline = lookup(zelto, gedit, bus, root, (session, a11y), zelto_a11y, word)
                if i < WARM_UP:
                    continue
                if timeline is None:
                    failures += 1
                    continue
                pressed, activated = timeline.pressed, timeline.activated
                for key, start, end in (("", pressed, timeline.filled),
                                        ("painted_", pressed, timeline.painted()),
                                        ("from_activated_", activated, timeline.filled),
                                        ("from_activated_painted_", activated,
                                         timeline.painted()),
                                        ("kwin_", pressed, timeline.kwin),
                                        ("activated_", pressed, activated)):
                    if start is not None and end is not None:
                        series[key].append((end - start) * 1000)
            report(NAME, len(words) - WARM_UP, failures, (), series.items())
            a11y.close()
            session.close()
            zelto.terminate()
        finally:
            if gedit:
                gedit.close()
            zelto.kill()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
