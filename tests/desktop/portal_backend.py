#!/usr/bin/python3
"""A desktop-portal backend for tests: implements the backend side of GlobalShortcuts
(org.freedesktop.impl.portal.GlobalShortcuts) as the real xdg-desktop-portal calls it, and
a control object through which a test sets its answers and fires Activated.
Owns org.zelto.TestPortal on the session bus; prints "ready" once it does."""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.zelto.TestPortal"
IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "org.zelto.TestPortal.Control"

# accept | refuse-session | refuse-bind | unbound (the key belongs to something else)
# | silent-session (never answers CreateSession)
mode = "accept"
sessions = {}
seen = {}


def describe(shortcuts):
    return ",".join(f"{id}={props.get('preferred_trigger', '')}" for id, props in shortcuts)


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        sessions.pop(self.path, None)
        self.remove_from_connection()


class Backend(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def CreateSession(self, handle, session_handle, app_id, options, reply, error):
        seen["CreateSession"] = describe(options.get("shortcuts", []))
        if mode == "silent-session":
            return
        if mode == "refuse-session":
            return reply(2, {})
        sessions[str(session_handle)] = Session(self.bus, session_handle)
        reply(0, {"session_handle": dbus.String(session_handle)})

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        seen["BindShortcuts"] = describe(shortcuts)
        if mode == "refuse-bind":
            return 2, {}
        trigger = "" if mode == "unbound" else "Alt+Shift+F9"
        bound = dbus.Array(
            [dbus.Struct((id, dbus.Dictionary({"description": props.get("description", ""),
                                               "trigger_description": trigger},
                                              signature="sv")))
             for id, props in shortcuts], signature="(sa{sv})")
        return 0, {"shortcuts": bound}

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        return 0, {"shortcuts": dbus.Array([], signature="(sa{sv})")}

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, backend):
        super().__init__(bus, "/control")
        self.backend = backend

    # A fresh start for each test: accept everything, nothing seen.
    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Reset(self):
        global mode
        mode = "accept"
        seen.clear()

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetMode(self, new_mode):
        global mode
        mode = str(new_mode)

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Sessions(self):
        return dbus.Array(sorted(sessions), signature="s")

    # What the last CreateSession (its "shortcuts" option) and BindShortcuts asked for.
    @dbus.service.method(CONTROL, in_signature="s", out_signature="s")
    def Seen(self, method):
        return seen.get(str(method), "")

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def Activate(self, shortcut_id, activation_token):
        options = dbus.Dictionary({}, signature="sv")
        if activation_token:
            options["activation_token"] = dbus.String(activation_token)
        for path in sessions:
            self.backend.Activated(dbus.ObjectPath(path), shortcut_id, dbus.UInt64(0), options)
            self.backend.Deactivated(dbus.ObjectPath(path), shortcut_id, dbus.UInt64(0), options)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
backend = Backend(bus)
control = Control(bus, backend)
owned = dbus.service.BusName(NAME, bus)
print("ready", flush=True)
GLib.MainLoop().run()
