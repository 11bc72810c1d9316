#!/usr/bin/python3
"""Key-to-filled-box time of the lookup key: real Alt+Shift+F9 presses (XTest) against the
real Zelto, with a GTK 3 entry, a LibreOffice Writer paragraph and a word selected in a
Firefox or a Chromium page's text in front. The time runs from the key's events leaving this process to
Zelto's search box reporting the target's text over the accessibility bus (p50_ms, p95_ms),
and on to the answer painted with Zelto in front: its window's last damage on the X server,
and the window manager making it the active window, whichever comes later (painted_p50_ms,
painted_p95_ms). Each press waits until Zelto has taken the loss of its focus to the target
as final (Qt does so 100 ms after the server), as a person's press would come. Prints, for each target, its lookups and
failures (with Zelto's message when it showed one) besides. With the stopped_target target:
the GTK entry stopped (as a hung program is) and one lookup of it, while Zelto's search box
is asked over the bus without a break; gui_stall_ms is the longest wait for an answer from
the key to the lookup's message, how long Zelto's window was held up. The gedit_wayland
target is gedit on Wayland, in the tests' headless KWin session with the KDE portal
(bench_lookup_wayland.py); where a part of it is missing, it says so, and with no other
target the exit status is 77.

usage: bench_lookup.py SOURCE_DIR ZELTO MKDICT [--fake-input=PATH] [--hold-ms=N]
                       [--key-gap-ms=N] [LOOKUPS [TARGET...]]
TARGET: gtk3_entry, libreoffice_paragraph, firefox_page_selection, chromium_page_selection,
stopped_target, gedit_wayland (default all)
--fake-input=PATH: the tests' client typing keys into KWin (fakeinput_keys), for
gedit_wayland.
--hold-ms=N: the key is held N ms, as a hand holds it, and the time runs from its release.
--key-gap-ms=N: for gedit_wayland, N ms between one key's press and the next's, and so on
to the releases, as a hand types them; the desktop reports the combination on the press of
its last key, from which the time runs. The painted figures then count the repaints for
the keys let go over Zelto too."""
import os
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, display  # noqa: E402
from Xlib.ext import damage  # noqa: E402

source_dir, program, mkdict = sys.argv[1:4]
arguments = sys.argv[4:]
options = {}
while arguments and arguments[0].startswith("--"):
    option, _, value = arguments.pop(0)[2:].partition("=")
    options[option] = value
hold_ms = int(options.get("hold-ms", 0))
lookups = int(arguments[0]) if arguments else 60
chosen = arguments[1:] or ["gtk3_entry", "libreoffice_paragraph", "firefox_page_selection",
                           "chromium_page_selection", "stopped_target", "gedit_wayland"]
sys.path.insert(0, os.path.join(source_dir, "tests", "reliability"))
sys.path.insert(0, os.path.join(source_dir, "tests", "desktop"))
import programs  # noqa: E402
from lookupfigures import LOOKUP_TIMEOUT, PAINT_QUIET, WARM_UP, WORDS, report  # noqa: E402
from zeltodesk import LookupKey, Zelto, find, wait_for, word_list, xdotool  # noqa: E402



class GtkEntry:
    """A GTK 3 window with one entry (the soak's), which takes the focus back itself."""
    name = "gtk3_entry"

    def __init__(self, root, words):
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source_dir, "bench", "soak", "soak_entry.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.proc.stdout.readline()

    def show(self, word):
        self.proc.stdin.write(word + "\n")
        if self.proc.stdout.readline().strip() != "ready":
            raise SystemExit("bench: the GTK entry did not take the focus")

    def close(self):
        self.proc.kill()
        self.proc.wait(10)


class WriterParagraph:
    """LibreOffice Writer (its GTK 3 face) on a new document of one paragraph, holding one
    word with the caret after it."""
    name = "libreoffice_paragraph"

    def __init__(self, root, words):
        self.writer = programs.libreoffice_writer(root, WORDS[0])

    def show(self, word):
        self.writer.activate()
        self.writer.key("ctrl+a")
        xdotool("type", word)
        wait_for(lambda: self.writer.focused_text() == word, 10,
                 "the paragraph to hold " + word)

    def close(self):
        self.writer.close()


def selecting_script(words):
    """A page's script: its key "n" shows the next of WORDS in the page's one paragraph,
    selected, as a double click selects it."""
    return ("const words = %r; let shown = -1;"
            "document.addEventListener('keydown', e => { if (e.key !== 'n') return;"
            " const p = document.querySelector('p');"
            " p.textContent = words[++shown]; getSelection().selectAllChildren(p); });" % words)


class FirefoxPageSelection:
    """Firefox ESR on a page whose one paragraph shows the words in turn, each selected."""
    name = "firefox_page_selection"

    def __init__(self, root, words):
        self.browser = programs.firefox_esr_page(root, "Zelto", script=selecting_script(words))

    def show(self, word):
        self.browser.activate()
        self.browser.key("n")
        wait_for(lambda: self.browser.shows(word), 10, "the page to show " + word)

    def close(self):
        self.browser.close()


class ChromiumPageSelection(FirefoxPageSelection):
    """The same page in Chromium, with its defaults. Chromium reports neither the focus lost
    to the key's grab nor its return, only its window's deactivation when Zelto comes to the
    front and its page's focus when it is back: the key waits the bound for a program that
    reports nothing."""
    name = "chromium_page_selection"

    def __init__(self, root, words):
        self.browser = programs.chromium(
            root, "<p>Zelto</p><script>%s</script>" % selecting_script(words))


class PaintWatch:
    """Zelto's window as another X client sees it: when it last took damage, and since when
    the window manager has had it as the active window."""

    def __init__(self, window_id):
        self.display = display.Display()
        self.window_id = window_id
        self.display.damage_query_version()  # the server takes no other request before it
        self.display.create_resource_object("window", window_id).damage_create(
            damage.DamageReportRawRectangles)
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.active_atom = self.display.intern_atom("_NET_ACTIVE_WINDOW")
        self.damaged_at = None
        self.front_at = time.monotonic() if self._in_front() else None
        self.display.flush()
        self.damage_notify = self.display.query_extension("DAMAGE").first_event
        GLib.io_add_watch(self.display.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN,
                          self._on_events)
        self._on_events()  # what came with the replies above

    def _in_front(self):
        active = self.root.get_full_property(self.active_atom, X.AnyPropertyType)
        return bool(active and active.value and active.value[0] == self.window_id)

    def _on_events(self, *_):
        now = time.monotonic()
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == self.damage_notify:
                self.damaged_at = now
            elif event.type == X.PropertyNotify and event.atom == self.active_atom:
                self.front_at = (self.front_at or now) if self._in_front() else None
        return True


class SearchBoxWatch:
    """Notes when Zelto's search box reports a text, or one of Zelto's boxes comes up."""

    def __init__(self, zelto):
        self.zelto = zelto
        self.paint = PaintWatch(int(zelto.window()))
        bar = wait_for(lambda: find(zelto.refreshed(), "tool bar", "Arama Araç Çubuğu"), 10,
                       "the search bar")
        self.box = find(bar, "text")
        self.expected = None
        self.filled_at = None
        self.box_up = False
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:text-changed:insert")
        self.listener.register("window:activate")

    def _on_event(self, event):
        if event.type.startswith("object:text-changed"):
            if event.source == self.box and event.any_data == self.expected:
                self.filled_at = time.monotonic()
        elif event.source.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG):
            self.box_up = True

    def lookup(self, key, word):
        """Milliseconds from the key to the box holding word and to the answer painted with
        Zelto in front, or None."""
        wait_for(lambda: not self.zelto.active(), 10, "Zelto to let the focus go")
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        self.expected, self.filled_at, self.box_up = word, None, False
        self.paint.damaged_at = None
        timed_out = []
        timer = GLib.timeout_add(int(LOOKUP_TIMEOUT * 1000), lambda: timed_out.append(1))
        key.press()
        time.sleep(hold_ms / 1000)
        started = time.monotonic()
        key.release()
        while self.filled_at is None and not self.box_up and not timed_out:
            context.iteration(True)
        painted = self._painted(started, context, timed_out)
        if not timed_out:
            GLib.source_remove(timer)
        if self.filled_at is None or painted is None or self.zelto.search_text() != word:
            return None
        return (self.filled_at - started) * 1000, (painted - started) * 1000

    def _painted(self, started, context, timed_out):
        """When the answer was painted with Zelto in front: the events run until the
        window's painting has been over a while."""
        wake = GLib.timeout_add(10, lambda: True)
        try:
            while not timed_out and not self.box_up:
                context.iteration(True)
                paint = self.paint
                if paint.front_at is None or paint.damaged_at is None:
                    continue
                last = max(paint.front_at, paint.damaged_at, self.filled_at or started)
                if time.monotonic() - last > PAINT_QUIET:
                    return max(paint.front_at, paint.damaged_at, started)
            return None
        finally:
            GLib.source_remove(wake)


def gui_stall(zelto, key, root):
    """The longest wait for Zelto's answer while it looks up a stopped program."""
    entry = GtkEntry(root, [])
    probe = subprocess.Popen(["/usr/bin/python3",
                              os.path.join(os.path.dirname(__file__), "stall_probe.py"),
                              str(zelto.pid)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        entry.show(WORDS[0])
        if probe.stdout.readline().strip() != "ready":
            raise SystemExit("bench: the stall probe did not start")
        os.kill(entry.proc.pid, signal.SIGSTOP)
        # From the key on: the focus going to the entry before it is no part of the lookup.
        probe.stdin.write("start\n")
        probe.stdin.flush()
        key.press()
        key.release()
        wait_for(zelto.dialog_texts, LOOKUP_TIMEOUT * 3, "the lookup to end")
        probe.stdin.write("stop\n")
        probe.stdin.flush()
        print("gui_stall_ms: %s" % probe.stdout.readline().strip())
        zelto.close_dialog()
    finally:
        probe.kill()
        probe.wait(10)
        os.kill(entry.proc.pid, signal.SIGCONT)
        entry.close()


def measure(zelto, watch, key, target, words):
    times, painted, failures, messages = [], [], 0, set()
    for i, word in enumerate(words):
        target.show(word)
        elapsed = watch.lookup(key, word)
        if elapsed is None:
            texts = zelto.dialog_texts()
            if texts:
                messages.add(" ".join(t for t in texts if t not in ("Zelto", "OK")))
                zelto.close_dialog()
        if i < WARM_UP:
            continue
        if elapsed is None:
            failures += 1
        else:
            times.append(elapsed[0])
            painted.append(elapsed[1])
    report(target.name, len(words) - WARM_UP, failures, messages,
           (("", times), ("painted_", painted)))
    return failures


def wayland():
    """The Wayland target, in a KWin session of its own; its status, 77 where a part of it is
    missing."""
    fake_input = options.get("fake-input", "")
    if not os.path.exists(fake_input):
        print("gedit_wayland_error: the tests' fake-input client (fakeinput_keys) is not built")
        return 77
    here = os.path.dirname(os.path.abspath(__file__))
    sys.stdout.flush()
    status = subprocess.run(
        [os.path.join(source_dir, "tests", "desktop", "kwin_session.sh"), "/usr/bin/python3",
         os.path.join(here, "bench_lookup_wayland.py"), source_dir, program, mkdict, fake_input,
         str(lookups), options.get("key-gap-ms", "0")],
        env=dict(os.environ, FAKEINPUT=fake_input)).returncode
    return status


def main():
    targets = {cls.name: cls for cls in (GtkEntry, WriterParagraph, FirefoxPageSelection,
                                         ChromiumPageSelection)}
    unknown = [name for name in chosen
               if name not in targets and name not in ("stopped_target", "gedit_wayland")]
    if unknown:
        raise SystemExit("bench: unknown target " + ", ".join(unknown))
    failed = 0
    x11 = [name for name in chosen if name != "gedit_wayland"]
    if x11:
        failed += x11_targets(targets, x11)
    if "gedit_wayland" in chosen:
        status = wayland()
        if status == 77 and not x11:
            return 77  # nothing measured
        failed += status not in (0, 77)
    return 1 if failed else 0


def x11_targets(targets, chosen):
    failed = 0
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, word_list(root, WORDS), root).start()
        try:
            key = LookupKey()
            # First, while this process listens to no events: its listener would wait on the
            # stopped program's.
            if "stopped_target" in chosen:
                gui_stall(zelto, key, root)
            watch = SearchBoxWatch(zelto)
            for n, name in enumerate(name for name in chosen if name != "stopped_target"):
                words = [WORDS[(n * 331 + i * 37) % len(WORDS)] for i in range(lookups + WARM_UP)]
                target = targets[name](root, words)
                try:
                    failed += measure(zelto, watch, key, target, words)
                finally:
                    target.close()
            zelto.terminate()
        finally:
            zelto.kill()
    return failed


if __name__ == "__main__":
    sys.exit(main())
