#!/usr/bin/python3
"""Faults while Zelto runs: the dictionary deleted before "Güncelle", replaced or written over
in place (seen without "Güncelle"), the accessibility bus killed around a lookup, the tray
host killed and started again, a foreign control holding a megabyte of text. Zelto never
crashes, says what failed and stays usable.

usage: test_faults.py CASE ZELTO MKDICT TSV"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from zeltodesk import GtkEntry, Zelto, make_dictionary, wait_for, xdotool

MISSING = "Zelto.Mdb Dosyasının Bu dosya ile aynı yerde olması gerekiyor"
OTHER_ENTRIES = "armut\tpear\nbalık\tfish\n"
# Generous: only a hang should ever come near it.
HANG_GUARD = 20


def other_dictionary(zelto, root, name):
    tsv = os.path.join(root, "other.tsv")
    with open(tsv, "w") as out:
        out.write(OTHER_ENTRIES)
    path = os.path.join(root, name)
    make_dictionary(zelto.mkdict, tsv, path)
    return path


def expect_box(zelto, text):
    texts = zelto.wait_dialog(HANG_GUARD)
    assert any(text in t for t in texts), "expected %r, the box shows %r" % (text, texts)
    # Nothing else may fail meanwhile: the list repainting behind the box reads no closed
    # table.
    assert not any("closed dataset" in t for t in texts), "a second box: %r" % texts
    zelto.close_dialog()


def still_usable(zelto):
    """Not crashed, and the buttons still move the cursor."""
    assert zelto.proc.poll() is None, "Zelto ended"
    moves = [("Son", "zaman"), ("İlk", "abdest")]
    for button, headword in moves if zelto.header() != "zaman" else reversed(moves):
        zelto.press(button)
        zelto.wait_header(headword)


def dictionary_deleted(zelto, root):
    os.remove(zelto.dictionary)
    zelto.press("Güncelle")
    expect_box(zelto, MISSING)
    assert zelto.proc.poll() is None
    os.replace(other_dictionary(zelto, root, "new.mdb"), zelto.dictionary)
    zelto.press("Güncelle")
    zelto.wait_header("armut")
    zelto.press("Son")
    zelto.wait_header("balık")


def entries_of(tsv):
    unescape = {"n": "\n", "t": "\t", "\\": "\\"}
    entries = []
    for line in open(tsv, encoding="utf-8").read().splitlines():
        headword, meaning = line.split("\t", 1)
        entries.append((headword, re.sub(r"\\(.)", lambda m: unescape[m.group(1)], meaning)))
    return entries


def expect_entries(zelto, entries):
    """Every row, walked with "Sonraki": its headword with its own meaning."""
    zelto.press("İlk")
    for i, (headword, meaning) in enumerate(entries):
        if i:
            zelto.press("Sonraki")
        zelto.wait_header(headword)
        assert zelto.meaning() == meaning, "%s shows %r" % (headword, zelto.meaning())


def dictionary_replaced(zelto, root):
    original = os.path.join(root, "original.mdb")
    shutil.copyfile(zelto.dictionary, original)
    # Renamed over the old file, as an update does: the window reads the new one by itself.
    os.replace(other_dictionary(zelto, root, "new.mdb"), zelto.dictionary)
    zelto.wait_header("armut")
    expect_entries(zelto, entries_of(os.path.join(root, "other.tsv")))
    # Copied over in place (the file keeps its inode) while the table points into it: the
    # list and the meanings come from the new contents, by themselves.
    inode = os.stat(zelto.dictionary).st_ino
    subprocess.run(["cp", original, zelto.dictionary], check=True)
    assert os.stat(zelto.dictionary).st_ino == inode, "cp made a new file"
    zelto.wait_header("abdest")
    expect_entries(zelto, entries_of(zelto.tsv))
    still_usable(zelto)
    # Cut short in place: the open-failure message by itself, and the window lives on.
    with open(original, "rb") as whole, open(zelto.dictionary, "r+b") as out:
        out.truncate(len(whole.read()) // 2)
    expect_box(zelto, MISSING)
    assert zelto.proc.poll() is None
    subprocess.run(["cp", original, zelto.dictionary], check=True)
    zelto.press("Güncelle")
    zelto.wait_header("abdest")
    still_usable(zelto)


def own_process(name):
    """The pids of NAME started for this test's session bus or display."""
    mine = []
    for pid in subprocess.run(["pgrep", "-f", "^(/usr/[a-z]+/)?" + name], capture_output=True,
                              text=True).stdout.split():
        try:
            environ = open("/proc/%s/environ" % pid, "rb").read().split(b"\0")
        except OSError:
            continue
        env = dict(e.split(b"=", 1) for e in environ if b"=" in e)
        session = os.environ["DBUS_SESSION_BUS_ADDRESS"].encode()
        if env.get(b"DBUS_STARTER_ADDRESS") == session or (
                name == "trayer" and env.get(b"DISPLAY") == os.environ["DISPLAY"].encode()):
            mine.append(int(pid))
    return mine


def kill_accessibility_bus():
    launchers = own_process("at-spi-bus-launcher")
    assert launchers, "no accessibility bus of this session"
    for launcher in launchers:
        for child in subprocess.run(["pgrep", "-P", str(launcher)], capture_output=True,
                                    text=True).stdout.split():
            os.kill(int(child), signal.SIGKILL)
        os.kill(launcher, signal.SIGKILL)


# With the accessibility bus gone, this process cannot read Zelto over it either (libatspi
# keeps its first bus for good): the outcome is read from X, the text through the clipboard.
def x_dialogs(zelto):
    shown = xdotool("search", "--onlyvisible", "--pid", str(zelto.pid), check=False).split()
    return [w for w in shown if "_NET_WM_WINDOW_TYPE_DIALOG" in subprocess.run(
        ["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout]


def close_x_dialogs(zelto):
    for window in x_dialogs(zelto):
        xdotool("windowactivate", "--sync", window, check=False)
        xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: not x_dialogs(zelto), 10, "the box to close")


def copied_search_text(point):
    """Clicks into the search box, whose editor opens with all its text selected, and copies."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=True)
    xdotool("mousemove", str(point[0]), str(point[1]), "click", "1")
    time.sleep(0.2)
    xdotool("key", "--clearmodifiers", "ctrl+a", "ctrl+c")
    time.sleep(0.2)
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                          text=True, timeout=10).stdout


def lookup_outcome(zelto, box_point, text):
    """After the hotkey: either the search box holds the text, or an error box says why not."""
    main = zelto.window()

    def outcome():
        if x_dialogs(zelto):
            return "box"
        # A lookup that worked brings the window to the front.
        return "front" if xdotool("getactivewindow", check=False) == main else None
    result = wait_for(outcome, HANG_GUARD, "the lookup to end")
    if result == "box":
        close_x_dialogs(zelto)
    else:
        assert copied_search_text(box_point) == text, "the search box lacks " + text
    print("lookup of %s: %s" % (text, "the error box" if result == "box" else "found"))
    # Typed text reaching the box shows the window still takes input.
    xdotool("mousemove", str(box_point[0]), str(box_point[1]), "click", "1")
    xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
    xdotool("type", "--delay", "50", "zaman")
    assert wait_for(lambda: copied_search_text(box_point) == "zaman", HANG_GUARD,
                    "the window to take input")
    assert zelto.proc.poll() is None, "Zelto ended"


def accessibility_bus_killed(zelto, root):
    box = zelto.search_box_point()
    entry = GtkEntry("Kitap")
    try:
        entry.focus()
        kill_accessibility_bus()
        xdotool("key", "alt+shift+F9")
        lookup_outcome(zelto, box, "kitap")
        # Killed while the lookup runs.
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                        "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"], check=True,
                       capture_output=True, timeout=10)
        entry.focus()
        xdotool("key", "alt+shift+F9")
        kill_accessibility_bus()
        lookup_outcome(zelto, box, "kitap")
    finally:
        entry.close()
    # The bus comes back on demand; the next lookup works or says why not.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"], check=True,
                   capture_output=True, timeout=10)
    entry = GtkEntry("Kalem")
    try:
        entry.focus()
        xdotool("key", "alt+shift+F9")
        lookup_outcome(zelto, box, "kalem")
    finally:
        entry.close()


def tray_embedded():
    """Whether a window of Zelto's class sits inside the tray host's window tree."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          timeout=10).stdout.splitlines()
    host_depth = None
    for line in tree:
        depth = len(line) - len(line.lstrip())
        if host_depth is not None and depth <= host_depth:
            host_depth = None
        if host_depth is None and re.search(r'\("[^"]*" "[Tt]rayer"\)', line):
            host_depth = depth
        elif host_depth is not None and '("zelto"' in line:
            return True
    return False


def start_trayer():
    return subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                             "request", "--height", "24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def tray_host_restarted(zelto, root):
    wait_for(tray_embedded, 10, "the icon in the tray")
    hosts = []
    try:
        for _ in range(2):
            for pid in own_process("trayer"):
                os.kill(pid, signal.SIGKILL)
            wait_for(lambda: not tray_embedded(), 10, "the tray to go")
            hosts.append(start_trayer())
            wait_for(tray_embedded, HANG_GUARD, "the icon back in the new tray")
            still_usable(zelto)
    finally:
        for host in hosts:
            host.kill()
            host.wait(10)


def megabyte_text(zelto, root):
    target = subprocess.Popen(["/usr/bin/python3", os.path.join(
        os.environ["ZELTO_SOURCE_DIR"], "tests", "desktop", "gtk_target.py"), "entry",
        "Kitap", str((1 << 20) // len("Kitap"))], stdout=subprocess.PIPE, text=True)
    try:
        assert target.stdout.readline().strip() == "ready"
        started = time.monotonic()
        xdotool("key", "alt+shift+F9")

        def done():
            if zelto.dialog_texts():
                return True
            text = zelto.search_text()
            return text is not None and text.startswith("kitapkitap")
        wait_for(done, HANG_GUARD, "the lookup of a megabyte")
        print("lookup of 1 MB took %.2f s" % (time.monotonic() - started))
        if zelto.dialog_texts():
            print("the box: %r" % zelto.dialog_texts())
            zelto.close_dialog()
    finally:
        target.kill()
        target.wait(10)
    still_usable(zelto)


CASES = {f.__name__: f for f in (dictionary_deleted, dictionary_replaced,
                                 accessibility_bus_killed, tray_host_restarted, megabyte_text)}


def main():
    case, program, mkdict, tsv = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, tsv, root, cwd=root)
        try:
            zelto.start()
            zelto.wait_header("abdest")
            CASES[case](zelto, root)
            assert zelto.terminate() == 0, "Zelto did not end cleanly"
        finally:
            zelto.kill()
    print(case + ": passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
