#!/usr/bin/python3
"""Installs Zelto into a temporary DESTDIR and starts it the way a desktop does: through the
<prefix>/bin/zelto symlink, from another working directory. The window must show the first
entry of the installed demo dictionary, read over the accessibility bus. Decoy dictionaries
in the working directory and beside the symlink must not be the ones opened.

    installed_zelto.py BUILD_DIR DIALOG_TEXT_HELPER      (run under scripts/with-display)
"""
import csv
import io
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PREFIX = "/opt/zelto-test"
# The list holds every headword: its subtree is far too big to walk, and not needed.
SKIPPED_ROLES = {"list", "table", "tree table"}


def first_entry(dictionary):
    exported = subprocess.run(["mdb-export", dictionary, "Zelto"], check=True,
                              capture_output=True, text=True).stdout
    row = next(csv.DictReader(io.StringIO(exported)))
    return row["KELIME"], row["ANLAMI"]


def make_decoy(mkdict, folder):
    tsv = os.path.join(folder, "decoy.tsv")
    with open(tsv, "w", encoding="utf-8") as out:
        out.write("yanlis\tbu sozluk acilmamaliydi\n")
    subprocess.run([mkdict, "-o", os.path.join(folder, "Zelto.Mdb"), tsv], check=True)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def shown_texts(node, found):
    """Labels' names and text boxes' contents, outside the list."""
    if node.get_role_name() in SKIPPED_ROLES:
        return
    if node.get_role_name() == "label" and node.get_name():
        found.append(node.get_name())
    if node.get_role_name() == "text":
        found.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            shown_texts(child, found)


def window_texts(pid, expected, seconds=20):
    """The texts of Zelto's main window once they include all of expected, or once a
    message box shows (then None), or at the deadline."""
    found = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        app = application(pid)
        windows = [app.get_child_at_index(i) for i in range(app.get_child_count())] if app else []
        windows = [w for w in windows if w is not None]
        if any(w.get_role_name() in {"alert", "dialog"} for w in windows):
            return None
        for window in windows:
            found = []
            shown_texts(window, found)
            if all(text in found for text in expected):
                return found
        time.sleep(0.2)
    return found


def main():
    build, dialog_helper = sys.argv[1], sys.argv[2]
    Atspi.set_timeout(2000, 5000)
    # The accessibility bus must be up before Zelto starts for Zelto to join it.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                   check=True, capture_output=True)
    with tempfile.TemporaryDirectory() as scratch:
        dest, elsewhere, config = (os.path.join(scratch, d) for d in ("dest", "cwd", "config"))
        for folder in (elsewhere, config):
            os.mkdir(folder)
        subprocess.run(["cmake", "--install", build, "--prefix", PREFIX], check=True,
                       capture_output=True, env=dict(os.environ, DESTDIR=dest))
        root = dest + PREFIX
        make_decoy(os.path.join(root, "bin", "zelto-mkdict"), elsewhere)
        make_decoy(os.path.join(root, "bin", "zelto-mkdict"), os.path.join(root, "bin"))
        headword, meaning = first_entry(os.path.join(root, "lib", "zelto", "Zelto.Mdb"))

        failures = []
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=config)
        zelto = subprocess.Popen([os.path.join(root, "bin", "zelto")], cwd=elsewhere, env=env)
        try:
            texts = window_texts(zelto.pid, [headword, meaning])
            if texts is None:
                texts = []
                failures.append("Zelto showed a message: " + subprocess.run(
                    ["/usr/bin/python3", dialog_helper, str(zelto.pid)],
                    capture_output=True, text=True).stdout.strip())
        finally:
            zelto.kill()
            zelto.wait()
    if headword not in texts:
        failures.append(f"headword {headword!r} not shown")
    if meaning not in texts:
        failures.append(f"meaning {meaning[:60]!r}... not shown")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        print("shown:", [t[:60] for t in texts], file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
