"""A real Zelto on the private display of scripts/with-display, driven as a user drives it:
keys through XTest (xdotool), buttons through their accessible actions, and what the window
shows read back over the accessibility bus. Nothing inside Zelto helps."""
import ctypes
import os
import shutil
import signal
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DICTIONARY = "Zelto.Mdb"


def wait_for(predicate, timeout=10.0, what="a condition"):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], check=check, capture_output=True, text=True,
                          timeout=30).stdout.strip()


class LookupKey:
    """Alt+Shift+F9 as real key events (XTest) sent from this process, as a keyboard sends
    them: quicker and closer to the key than a program started for each press."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display")
        self.codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name))
                      for name in (b"Alt_L", b"Shift_L", b"F9")]

    def _send(self, codes, down):
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, down, 0)
        self.x11.XFlush(self.display)

    def press(self):
        self._send(self.codes, True)

    def release(self):
        self._send(reversed(self.codes), False)

    def hotkey(self):
        self.press()
        self.release()


def make_dictionary(mkdict, tsv, path):
    subprocess.run([mkdict, "--created", "2024-05-17", "-o", path, tsv], check=True)


def word_list(root, words):
    """A dictionary source in ROOT whose every word means itself, for the benchmarks."""
    tsv = os.path.join(root, "words.tsv")
    with open(tsv, "w") as out:
        for word in words:
            out.write("%s\tanlamı: %s\n" % (word, word))
    return tsv


def children(node):
    try:
        found = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return []
    return [child for child in found if child is not None]


def find(node, role, name=None, depth=0):
    """Depth-first: the first descendant with the role (and the name, when given)."""
    if depth > 20:
        return None
    for child in children(node):
        try:
            if child.get_role_name() == role and (name is None or child.get_name() == name):
                return child
        except gi.repository.GLib.Error:
            continue
        found = find(child, role, name, depth + 1)
        if found:
            return found
    return None


class Zelto:
    """Zelto copied into a folder of its own with its dictionary beside it, as installed."""

    def __init__(self, program, mkdict, tsv, root, home=None, cwd=None, trace=None,
                 wrapper=(), environment=None):
        self.dir = os.path.join(root, "prog")
        os.makedirs(self.dir, exist_ok=True)
        self.program = os.path.join(self.dir, "zelto")
        shutil.copy2(program, self.program)
        self.dictionary = os.path.join(self.dir, DICTIONARY)
        make_dictionary(mkdict, tsv, self.dictionary)
        self.mkdict = mkdict
        self.tsv = tsv
        self.home = home
        self.cwd = cwd or root
        self.trace = trace
        self.wrapper = list(wrapper)
        self.environment = environment or {}  # a value of None removes the variable
        self.proc = None
        self.pid = None
        self.app = None

    def start(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if self.home:
            env["HOME"] = self.home
            for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
                env.pop(key, None)
        for key, value in self.environment.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        command = [self.program]
        if self.trace:
            # A sanitizer build's leak check cannot run under ptrace; the rest of ASan can.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
            command = ["strace", "-f", "-qq", "-e",
                       "trace=openat,open,creat,rename,renameat,renameat2,unlink,unlinkat,"
                       "mkdir,mkdirat,truncate,ftruncate",
                       "-o", self.trace] + command
        self.proc = subprocess.Popen(self.wrapper + command, cwd=self.cwd, env=env)
        self.pid = self.proc.pid if not self.trace else wait_for(self._traced_child, 30,
                                                                 "the traced Zelto")
        self.app = wait_for(self._accessible_app, 20, "Zelto on the accessibility bus")
        wait_for(lambda: find(self.app, "split pane"), 10, "the window's controls")
        return self

    def _traced_child(self):
        out = subprocess.run(["pgrep", "-P", str(self.proc.pid)], capture_output=True,
                             text=True).stdout.split()
        return int(out[0]) if out else None

    def _accessible_app(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except gi.repository.GLib.Error:
                pass
        return None

    def refreshed(self):
        self.app.clear_cache()
        return self.app

    def active(self):
        """Whether one of Zelto's windows is the active one, as the bus tells."""
        for window in children(self.refreshed()):
            try:
                if window.get_state_set().contains(Atspi.StateType.ACTIVE):
                    return True
            except gi.repository.GLib.Error:
                pass
        return False

    def header_label(self):
        """The header label above the meaning, which shows the current entry's headword."""
        return wait_for(lambda: find(find(self.refreshed(), "split pane"), "label"), 10,
                        "the header label")

    @staticmethod
    def text_of(label):
        label.clear_cache()
        return label.get_name()

    def header(self):
        return self.text_of(self.header_label())

    def meaning(self):
        pane = find(self.refreshed(), "split pane")
        text = find(pane, "text") if pane else None
        if not text:
            return None
        iface = text.get_text_iface()
        return iface.get_text(0, iface.get_character_count())

    def search_text(self):
        bar = find(self.refreshed(), "tool bar", "Arama Araç Çubuğu")
        box = find(bar, "text") if bar else None
        if not box:
            return None
        iface = box.get_text_iface()
        return iface.get_text(0, iface.get_character_count())

    def search_box_point(self):
        """The search box's centre on the screen."""
        bar = wait_for(lambda: find(self.refreshed(), "tool bar", "Arama Araç Çubuğu"), 10,
                       "the search bar")
        box = find(bar, "text").get_extents(Atspi.CoordType.SCREEN)
        return box.x + box.width // 2, box.y + box.height // 2

    def press(self, name):
        """Clicks the button where it shows: its accessible action would not return while a
        message box that the click opens is up."""
        button = wait_for(lambda: find(self.refreshed(), "push button", name), 10,
                          "the button " + name)
        box = button.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", str(box.x + box.width // 2),
                str(box.y + box.height // 2), "click", "1")

    def wait_header(self, headword, timeout=10):
        wait_for(lambda: self.header() == headword, timeout, "the header " + headword)

    def window(self):
        return wait_for(lambda: xdotool("search", "--onlyvisible", "--pid", str(self.pid),
                                        "--name", "^Zelto$", check=False).split(), 10,
                        "Zelto's window")[0]

    def dialog_texts(self):
        """Every text of the message and error boxes Zelto shows, read over the bus."""
        found = []

        def collect(node, depth=0):
            try:
                if node.get_name():
                    found.append(node.get_name())
            except gi.repository.GLib.Error:
                return
            if depth < 8:
                for child in children(node):
                    collect(child, depth + 1)
        for window in children(self.refreshed()):
            try:
                if window.get_role_name() in ("dialog", "alert"):
                    collect(window)
            except gi.repository.GLib.Error:
                pass
        return found

    def wait_dialog(self, timeout=10):
        return wait_for(self.dialog_texts, timeout, "a message box")

    def close_dialog(self):
        for window in children(self.refreshed()):
            if window.get_role_name() in ("dialog", "alert"):
                find(window, "push button").get_action_iface().do_action(0)
        wait_for(lambda: not self.dialog_texts(), 10, "the box to close")

    def vmrss_kb(self):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def terminate(self, timeout=20):
        """SIGTERM, which Zelto answers by ending its message loop cleanly."""
        os.kill(self.pid, signal.SIGTERM)
        code = self.proc.wait(timeout)
        return code

    def kill(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(10)


class GtkEntry:
    """A foreign application's focused single-line entry (zenity, GTK 3)."""

    def __init__(self, text):
        self.proc = subprocess.Popen(["zenity", "--entry", "--title", "Yabancı",
                                      "--entry-text", text], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = wait_for(lambda: xdotool("search", "--onlyvisible", "--pid",
                                               str(self.proc.pid), check=False).split(), 10,
                               "the zenity window")[-1]

    def focus(self):
        xdotool("windowactivate", "--sync", self.window, check=False)
        xdotool("windowfocus", "--sync", self.window, check=False)
        time.sleep(0.1)

    def close(self):
        self.proc.kill()
        self.proc.wait(10)
