#!/usr/bin/python3
"""The lookup hotkey on Wayland, end to end, inside kwin_session.sh: Zelto as a user runs it
(a copy beside a small dictionary), zenity in front holding "Kitap" in its entry, a real
Alt+Shift+F9 through KWin's fake input. Zelto's state is read over the accessibility bus.
With --no-shortcuts (a session whose portal offers no GlobalShortcuts) or --key-taken (the
desktop's own Maximize holds Alt+Shift+F9), checks instead that Zelto says so and runs on.
With --gtk4-dialog, the name in gnome-text-editor's Save As dialog (GTK 4, which never says
its dialog is active) is looked up instead; with --gtk4-in-front, a GTK 4 window that offers
nothing (GTK_A11Y=none) comes in front of Firefox, which still says its input is focused, and
Firefox must not be read.
Usage: kwin_lookup.py ZELTO MKDICT TSV FAKEINPUT
           [--no-shortcuts | --key-taken | --gtk4-dialog | --gtk4-in-front]"""
import os
import shutil
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402

zelto_program, mkdict, tsv, fakeinput = sys.argv[1:5]
refused = sys.argv[5:] in (["--no-shortcuts"], ["--key-taken"])
mode = sys.argv[5] if len(sys.argv) > 5 else ""
WAIT = 10  # seconds; the steps take well under one each
MESSAGE = "Alt-Shift-F9 Tuş Kombinasyonu uygulanamıyor"


def fail(why):
    print("kwin_lookup: " + why, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.05)


def has(node, state):
    return node.get_state_set().contains(state)


def nodes(node):
    yield node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from nodes(child)


def text_of(node):
    if "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def window_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
            for window_index in range(app.get_child_count()):
                window = app.get_child_at_index(window_index)
                if window is not None and has(window, Atspi.StateType.SHOWING):
                    return window
    return None


def focused_in(window):
    for node in nodes(window):
        if has(node, Atspi.StateType.FOCUSED) and has(node, Atspi.StateType.SHOWING):
            return node
    return None


def kglobalaccel_components():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    reply = bus.call_sync("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                          "allComponents", None, GLib.VariantType("(ao)"),
                          Gio.DBusCallFlags.NONE, 2000)
    return reply.unpack()[0]


def zelto_state(window):
    """(window active, focused control's role and text, shown headword, shown meaning)"""
    focused = focused_in(window)
    headword = meaning = None
    for node in nodes(window):
        # The entry: the header label and the meaning box, side by side in one frame.
        if node.get_role() == Atspi.Role.FRAME and has(node, Atspi.StateType.SHOWING):
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            labels = [c for c in children if c and c.get_role() == Atspi.Role.LABEL]
            texts = [c for c in children if c and c.get_role() == Atspi.Role.TEXT]
            if labels and texts:
                headword, meaning = labels[0].get_name(), text_of(texts[0])
    return (has(window, Atspi.StateType.ACTIVE),
            focused.get_role_name() if focused else None,
            text_of(focused) if focused else None,
            headword, meaning)


def refusal_shown(zelto):
    def message_box():
        app = window_of(zelto.pid).get_parent()
        for index in range(app.get_child_count()):
            dialog = app.get_child_at_index(index)
            if dialog is not None and any(node.get_name() == MESSAGE for node in nodes(dialog)):
                return dialog
        return None
    dialog = wait_for("Zelto showed no message that the hotkey is missing", message_box)
    if dialog.get_name() != "Zelto":
        fail(f"the message box is titled {dialog.get_name()!r}")
    if zelto.poll() is not None:
        fail("Zelto ended")
    print("kwin_lookup: the hotkey's absence was reported")


def gtk4_editor(folder):
    """gnome-text-editor (GTK 4), native on Wayland, its new document's view focused."""
    editor = subprocess.Popen(["gnome-text-editor", "--standalone", "--ignore-session",
                               "--new-window"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL,
                              env=dict(os.environ, GDK_BACKEND="wayland", HOME=folder,
                                       GSETTINGS_BACKEND="memory", GDK_DEBUG="no-portals"))
    wait_for("gnome-text-editor did not focus its document",
             lambda: window_of(editor.pid) and focused_in_dialog(window_of(editor.pid)), 60)
    return editor


def firefox_input(folder):
    """Firefox ESR, native on Wayland, on a page whose input holds "Kitap" and has the focus:
    it goes on saying so behind another window."""
    profile = os.path.join(folder, "firefox")
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        prefs.write(programs.FIREFOX_PREFS)
    page = os.path.join(folder, "page.html")
    with open(page, "w") as out:
        out.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Sayfa</title></head>'
                  '<body><input value="Kitap" autofocus></body></html>')
    firefox = subprocess.Popen(["firefox-esr", "--no-remote", "--new-instance", "--profile",
                                profile, "file://" + page], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               env=dict(os.environ, MOZ_ENABLE_WAYLAND="1", HOME=folder))

    def focused_input():
        for app in programs._children(Atspi.get_desktop(0)):
            try:
                if os.getpgid(app.get_process_id()) == firefox.pid:
                    if any(text == "Kitap" and focused for text, focused in programs._texts(app)):
                        return app.get_child_at_index(0)
            except (GLib.Error, ProcessLookupError):
                pass
        return None
    return firefox, wait_for("Firefox did not focus its input", focused_input, 120)


def gtk4_save_as(folder):
    """gnome-text-editor with its Save As dialog open: the process and what the lookup takes
    from the dialog's focused name field."""
    editor = gtk4_editor(folder)
    time.sleep(1)  # its document view takes the keys a moment after it says it has the focus
    subprocess.run([fakeinput, "29", "42", "31"], check=True)  # Ctrl+Shift+S

    def name_field():
        app = window_of(editor.pid).get_parent()
        for index in range(app.get_child_count()):
            dialog = app.get_child_at_index(index)
            if dialog is not None and dialog.get_name() == "Save As":
                focused = focused_in_dialog(dialog)
                if focused is not None and text_of(focused):
                    return selected_text(focused)
        return None
    return editor, wait_for("the Save As dialog did not focus its name", name_field, 30)


def selected_text(node):
    """What the lookup takes from a field: its selection (GTK selects the name without its
    extension), else its text."""
    if Atspi.Text.get_n_selections(node):
        selection = Atspi.Text.get_selection(node, 0)
        if selection.end_offset > selection.start_offset:
            return Atspi.Text.get_text(node, selection.start_offset, selection.end_offset)
    return text_of(node)


def focused_in_dialog(dialog):
    """GTK 4's windows show as VISIBLE only."""
    for node in nodes(dialog):
        if has(node, Atspi.StateType.FOCUSED) and has(node, Atspi.StateType.VISIBLE):
            return node
    return None


def capture_failure(zelto):
    """The message of Zelto's error box, if one is up."""
    app = window_of(zelto.pid).get_parent()
    for index in range(app.get_child_count()):
        dialog = app.get_child_at_index(index)
        if dialog is not None and dialog.get_role() == Atspi.Role.ALERT:
            return next((node.get_name() for node in nodes(dialog)
                         if node.get_name() and node.get_name().endswith(".")), None)
    return None


def main():
    Atspi.set_timeout(2000, 5000)
    folder = os.path.join(os.environ["XDG_RUNTIME_DIR"], "zelto")
    os.makedirs(folder)
    program = os.path.join(folder, "zelto")
    shutil.copy(zelto_program, program)
    subprocess.run([mkdict, "-o", os.path.join(folder, "Zelto.Mdb"), tsv], check=True)

    zelto = subprocess.Popen([program], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
    target = None
    helpers = []
    try:
        window = wait_for("Zelto's window did not show", lambda: window_of(zelto.pid))
        if refused:
            return refusal_shown(zelto)

        def registered():
            for dialog in nodes(window.get_parent()):
                if dialog.get_name() and MESSAGE in dialog.get_name():
                    fail("Zelto could not register the hotkey: " + MESSAGE)
            return any(path.endswith("/zelto") for path in kglobalaccel_components())
        wait_for("Zelto's shortcut did not reach the desktop", registered)

        if mode == "--gtk4-dialog":
            target, name = gtk4_save_as(folder)
            target_window = None
            expected = (True, "text", name.strip().lower())
        elif mode == "--gtk4-in-front":
            target, target_window = firefox_input(folder)
        else:
            target = subprocess.Popen(["zenity", "--entry", "--title=hedef",
                                       "--entry-text=Kitap"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            target_window = wait_for("zenity did not show", lambda: window_of(target.pid))
            wait_for("zenity did not come to the front with its entry focused",
                     lambda: has(target_window, Atspi.StateType.ACTIVE)
                     and focused_in(target_window)
                     and text_of(focused_in(target_window)) == "Kitap"
                     and not has(window, Atspi.StateType.ACTIVE))
            expected = (True, "text", "kitap", "kitap", "book")
        if mode == "--gtk4-in-front":
            silent = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "gtk4_password.py")],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                env=dict(os.environ, GDK_BACKEND="wayland", GTK_A11Y="none"))
            helpers.append(silent)
            # It tells nothing itself; Firefox tells that it is no longer in front.
            wait_for("the GTK 4 window did not come in front",
                     lambda: not has(target_window, Atspi.StateType.ACTIVE), 30)
            if not any(text == "Kitap" and focused
                       for text, focused in programs._texts(target_window.get_parent())):
                fail("Firefox no longer says its input is focused: nothing would be proven")

        started = time.monotonic()
        subprocess.run([fakeinput, "56", "42", "67"], check=True)  # Left Alt, Left Shift, F9
        if mode == "--gtk4-in-front":
            def outcome():
                if zelto_state(window_of(zelto.pid))[3] == "kitap":
                    fail("the program behind was read")
                return capture_failure(zelto)
            message = wait_for("Zelto showed no message, nor read the program behind", outcome)
            print(f"kwin_lookup: the program behind was not read ({message})")
            return
        last = [None]

        def looked_up():
            current_window = window_of(zelto.pid)
            last[0] = zelto_state(current_window)[:len(expected)] if current_window else None
            return last[0] == expected
        deadline = time.monotonic() + 5
        while not looked_up():
            if time.monotonic() > deadline:
                fail(f"after Alt+Shift+F9 Zelto shows {last[0]} (active, focused role, its "
                     f"text, headword, meaning), not {expected}")
            time.sleep(0.05)
        print(f"kwin_lookup: looked up in {time.monotonic() - started:.2f} s")
        if target_window and has(target_window, Atspi.StateType.ACTIVE):
            fail("zenity is still the active window")
    finally:
        if mode == "--gtk4-in-front" and target is not None:
            os.killpg(target.pid, 9)
        for process in (*helpers, target, zelto):
            if process is not None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    print(f"kwin_lookup: {process.args[0]} ignored SIGTERM", file=sys.stderr)
                    process.kill()
                    process.wait()


main()
