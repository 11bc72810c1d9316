#!/usr/bin/python3
"""The lookup key in real programs (tests/desktop/programs.py): the real Zelto, real
Alt+Shift+F9 through XTest, on the private display with openbox, the session bus and the
accessibility bus. Zelto's search box, header and place on the screen are read back from
outside. The accessibility switch is off until Zelto starts; it stays on after Zelto ends.

usage: test_lookup_programs.py CASE ZELTO MKDICT TSV"""
import os
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))

import programs  # noqa: E402
from zeltodesk import Zelto, wait_for, xdotool  # noqa: E402

# Only a hang comes near these.
LOOKUP_TIMEOUT = 20
# How long after the key a page held up (PageHeldUp) stands still: within the lookup's wait.
HELD_UP_AFTER_KEY = 0.15

# CASE: (start the program, given a folder and the build's folder of programs; whether it
# starts before Zelto, while the switch is still off; the search box after the key, or None
# where the lookup must fail with a message). Each case starts on "kedi", typed into Zelto's
# box: a lookup that reads nothing empties the box and keeps the entry. The password cases
# type a headword, which must never arrive.
CASES = {
    "gnome_text_editor_document": (lambda root, _: programs.gnome_text_editor(root, "Kitap"),
                                   False, "kitap"),
    "gnome_text_editor_find_box": (
        lambda root, _: programs.gnome_text_editor(root, "Kalem", find="Kelebek"), False,
        "kelebek"),
    "gnome_text_editor_save_as_name": (
        lambda root, _: programs.gnome_text_editor(root, "Kitap", save_as="Kalem"), False,
        "kalem"),
    "libreoffice_writer_paragraph": (lambda root, _: programs.libreoffice_writer(root, "Kelebek"),
                                     False, "kelebek"),
    "libreoffice_calc_cell": (lambda root, _: programs.libreoffice_calc(root, "Kitap"), False,
                              "kitap"),
    "firefox_esr_input": (lambda root, _: programs.firefox_esr(root, "input", "Kitap"), True,
                          "kitap"),
    "firefox_esr_textarea": (lambda root, _: programs.firefox_esr(root, "textarea", "Kalem"), True,
                             "kalem"),
    # As on a loaded machine: the window has the focus back at once, its page names the
    # focused field on the bus only later.
    "firefox_esr_textarea_page_held_up": (
        lambda root, _: PageHeldUp(programs.firefox_esr(root, "textarea", "Kalem"), "Kalem"),
        True, "kalem"),
    "zenity_list_row": (lambda root, _: programs.zenity_list(root, "Kitap", "Kalem", "Kelebek"),
                        False, "kelebek"),
    "qt6_line_edit_started_after_the_switch": (
        lambda root, bindir: programs.qt6_line_edit(root, bindir, "Kitap"), False, "kitap"),
    "zenity_password_never_read": (lambda root, _: programs.zenity_password(root, "Kelime"), False,
                                   ""),
    "firefox_esr_password_never_read": (
        lambda root, _: programs.firefox_esr(root, "password", "Kelime"), True, ""),
    "chromium_password_never_read": (
        lambda root, _: programs.chromium_input(root, "Kelime", "password"), False, ""),
    "gtk4_password_never_read": (lambda root, _: programs.gtk4_password(root, "Kelime"), False, ""),
    # Chromium's page comes onto the bus once it is asked for, as a screen reader asks.
    "chromium_input": (lambda root, _: programs.chromium_input(root, "Kitap"), False, "kitap"),
    # Firefox still says its input has the focus while xterm, which offers nothing on the
    # bus, is in front.
    "firefox_esr_behind_xterm_never_read": (
        lambda root, _: Together(programs.firefox_esr(root, "input", "Kitap"),
                                 programs.xterm(root, "Kalem")), False, None),
}


# The switch cleared while Zelto runs (the desktop's setting turned off), before the program
# starts: Zelto sets it back, or the program would never come onto the bus.
SWITCH_CLEARED = {"firefox_esr_input_after_the_switch_was_cleared"}
CASES["firefox_esr_input_after_the_switch_was_cleared"] = CASES["firefox_esr_input"][:1] + (
    False, "kitap")


class Together:
    """Programs started one after the other, the last in front."""

    def __init__(self, *started):
        self.started = started

    def close(self):
        for program in self.started:
            program.close()


class PageHeldUp:
    """Firefox with its page's processes stopped from the window's activation (once the page
    shows TEXT on the bus) until a moment after the key."""

    def __init__(self, firefox, text):
        self.firefox = firefox
        self.text = text
        self.name = firefox.name
        self.pages = []

    def activate(self):
        # Its page builds its objects on the bus only where it shows: raised, not activated,
        # so that the field's focus is not reported yet. Now and then it builds them only in
        # front; then the field's focus is known before the key, and the case tests less.
        front = xdotool("getactivewindow")
        xdotool("windowraise", self.firefox.window)
        try:
            wait_for(lambda: self.firefox.shows(self.text), 20, "the page while raised")
        except AssertionError:
            self.firefox.activate()
            wait_for(lambda: self.firefox.shows(self.text), programs.START_TIMEOUT,
                     "the page on the accessibility bus")
            xdotool("windowactivate", "--sync", front, check=False)
        self.pages = subprocess.run(
            ["pgrep", "-g", str(self.firefox.proc.pid), "-f", "contentproc"],
            capture_output=True, text=True).stdout.split()
        self._signal(signal.SIGSTOP)
        self.firefox.activate()

    def focused_text(self):
        return self.firefox.focused_text()

    def after_key(self):
        threading.Timer(HELD_UP_AFTER_KEY, self._signal, (signal.SIGCONT,)).start()

    def close(self):
        self._signal(signal.SIGCONT)
        self.firefox.close()

    def _signal(self, number):
        for pid in self.pages:
            try:
                os.kill(int(pid), number)
            except ProcessLookupError:
                pass


def accessibility_switch():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                          "--object-path", "/org/a11y/bus", "--method",
                          "org.freedesktop.DBus.Properties.Get", "org.a11y.Status",
                          "IsEnabled"], capture_output=True, text=True, timeout=30).stdout
    return "true" in out


def clear_accessibility_switch():
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                    "org.a11y.Status", "IsEnabled", "<false>"], check=True,
                   capture_output=True, timeout=30)


def start_zelto(zelto):
    zelto.start()
    xdotool("windowactivate", "--sync", zelto.window(), check=False)
    wait_for(lambda: xdotool("getactivewindow") == zelto.window(), 20, "Zelto in front")
    xdotool("type", "--delay", "60", "kedi")
    xdotool("key", "Return")
    zelto.wait_header("kedi")


def main():
    case, program, mkdict, tsv = sys.argv[1:5]
    make, first, expected = CASES[case]
    bindir = os.path.dirname(os.path.abspath(program))

    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, tsv, root)
        target = None
        try:
            # Brings the accessibility bus up, with the switch off, as a desktop starts it.
            assert not accessibility_switch(), "the switch is on before Zelto starts"
            if first:
                target = make(root, bindir)
            start_zelto(zelto)
            wait_for(accessibility_switch, 10, "Zelto to turn the accessibility switch on")
            if case in SWITCH_CLEARED:
                clear_accessibility_switch()
                wait_for(accessibility_switch, 10, "Zelto to turn the switch back on")
            if target:
                target.activate()
                # Readable from now on, once it has built what it shows on the bus: a
                # page's control may be there before its text is.
                shown = (lambda text: text is not None) if expected == "" else bool
                wait_for(lambda: shown(target.focused_text()), programs.START_TIMEOUT,
                         target.name + " on the accessibility bus")
            else:
                target = make(root, bindir)
            window = zelto.window()
            assert xdotool("getactivewindow") != window

            xdotool("key", "alt+shift+F9")
            if hasattr(target, "after_key"):
                target.after_key()

            if expected is None:
                zelto.wait_dialog(LOOKUP_TIMEOUT)
                assert zelto.search_text() == "kedi", zelto.search_text()
                zelto.close_dialog()
            else:
                headword = expected or "kedi"
                try:
                    wait_for(lambda: zelto.search_text() == expected and
                             zelto.header() == headword, LOOKUP_TIMEOUT,
                             "the box %r and the entry %r" % (expected, headword))
                except AssertionError as failure:
                    raise AssertionError("%s; the box %r, the entry %r, boxes shown %r" % (
                        failure, zelto.search_text(), zelto.header(),
                        zelto.dialog_texts())) from None
                wait_for(lambda: xdotool("getactivewindow") == window, LOOKUP_TIMEOUT,
                         "Zelto in front")
                assert not zelto.dialog_texts(), zelto.dialog_texts()
            assert zelto.terminate() == 0
            assert accessibility_switch(), "the switch went off when Zelto ended"
        finally:
            zelto.kill()
            if target:
                target.close()
    print("ok", case)


if __name__ == "__main__":
    main()
