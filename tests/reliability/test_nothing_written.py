#!/usr/bin/python3
"""Zelto writes nothing: start-up, searches, the navigation buttons, "Güncelle", a hotkey
lookup and the end, all under strace, with HOME a fresh folder or a read-only one and the
working directory elsewhere, and without XDG_RUNTIME_DIR. Afterwards the dictionary has the
same bytes and modification time, and the process tried to open no file for writing.

usage: test_nothing_written.py ZELTO MKDICT TSV"""
import os
import pwd
import subprocess
import sys
import tempfile

import writes
from zeltodesk import GtkEntry, Zelto, xdotool

# What system libraries may write on their own, by path prefix under HOME or the runtime
# folder; each is named here and printed when seen, never hidden.
SYSTEM_CACHES = {
    "{home}/.cache/fontconfig/": "fontconfig's cache of font lists (when the system's is stale)",
    "{home}/.cache/mesa_shader_cache": "Mesa's shader cache (OpenGL drivers)",
}
# Qt checks that the runtime folder exists by making it; it always exists here (the display
# script made it), so the call creates nothing.
RUNTIME_DIR_CHECK = "Qt's check of the runtime folder (QStandardPaths), which exists already"
# Without XDG_RUNTIME_DIR and without a runtime folder of the user's under /run/user, Qt makes
# one of its own in the temporary folder: the one thing Zelto's start may create (README).
QT_RUNTIME_FOLDER = "Qt's own runtime folder, as the session names none and the system keeps none"

# Dropping the capability to override file permissions makes a root test see a read-only
# folder as a user would.
AS_A_USER = ["setpriv", "--inh-caps=-dac_override,-dac_read_search,-fowner",
             "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"]


def with_run_user(users_folder):
    """A private /run/user, holding the user's runtime folder (mode 0700) or nothing."""
    make = 'mkdir -m 700 "/run/user/$(id -u)" && ' if users_folder else ""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            "mount -t tmpfs -o mode=755 zelto-run /run/user && %sexec \"$@\"" % make, "sh"]


def private_mounts():
    return subprocess.run(with_run_user(False) + ["true"], capture_output=True).returncode == 0


def session(zelto):
    zelto.start()
    zelto.wait_header("abdest")
    xdotool("windowactivate", "--sync", zelto.window(), check=False)
    xdotool("type", "--delay", "60", "kit")
    zelto.wait_header("kitap")
    for button, headword in (("Son", "zaman"), ("İlk", "abdest"), ("Sonraki", "acaba"),
                             ("Önceki", "abdest"), ("Son", "zaman")):
        zelto.press(button)
        zelto.wait_header(headword)
    zelto.press("Güncelle")
    zelto.wait_header("abdest")
    entry = GtkEntry("Kelebek")
    try:
        entry.focus()
        xdotool("key", "alt+shift+F9")
        zelto.wait_header("kelebek")
        assert zelto.search_text() == "kelebek", zelto.search_text()
    finally:
        entry.close()
    code = zelto.terminate()
    assert code == 0, "Zelto ended with status %s" % code


def check_case(label, root, home, readonly, program, mkdict, tsv, runtime=None):
    """runtime: None keeps the display's runtime folder; "user" and "none" run without
    XDG_RUNTIME_DIR, with and without the user's own folder in /run/user."""
    cwd = os.path.join(root, "cwd")
    os.makedirs(cwd)
    trace = os.path.join(root, "trace.log")
    wrapper = AS_A_USER if readonly else []
    environment = {}
    folder = os.environ.get("XDG_RUNTIME_DIR", "")
    made_by_qt = None
    if runtime:
        wrapper = with_run_user(runtime == "user")
        environment = {"XDG_RUNTIME_DIR": None, "TMPDIR": os.path.join(root, "tmp")}
        os.makedirs(environment["TMPDIR"])
        folder = "/run/user/%d" % os.geteuid() if runtime == "user" else ""
        if runtime == "none":
            made_by_qt = os.path.join(environment["TMPDIR"],
                                      "runtime-" + pwd.getpwuid(os.geteuid()).pw_name)
    zelto = Zelto(program, mkdict, tsv, root, home=home, cwd=cwd, trace=trace, wrapper=wrapper,
                  environment=environment)
    if readonly:
        for folder_ in (home, cwd, zelto.dir):
            os.chmod(folder_, 0o555)
        probe = subprocess.run(wrapper + ["touch", os.path.join(home, "probe")],
                               capture_output=True)
        assert probe.returncode != 0, "the read-only HOME is writable: the test proves nothing"
    before = open(zelto.dictionary, "rb").read()
    mtime = os.stat(zelto.dictionary).st_mtime_ns
    try:
        session(zelto)
    finally:
        zelto.kill()
    assert open(zelto.dictionary, "rb").read() == before, "the dictionary's bytes changed"
    assert os.stat(zelto.dictionary).st_mtime_ns == mtime, "the dictionary's mtime changed"

    caches = {prefix.format(home=home): why for prefix, why in SYSTEM_CACHES.items()}
    bad = []
    qt_made_its_folder = False
    for call, path, result in writes.writes(trace):
        why = next((w for p, w in caches.items() if path.startswith(p)), None)
        if call in ("mkdir", "mkdirat") and not why:  # the folders above such a cache
            why = next((w for p, w in caches.items() if p.startswith(path.rstrip("/") + "/")),
                       None)
        if call in ("mkdir", "mkdirat") and folder and path.rstrip("/") == folder and \
                "EEXIST" in result:
            why = RUNTIME_DIR_CHECK
        if call in ("mkdir", "mkdirat") and made_by_qt and path.rstrip("/") == made_by_qt:
            why = QT_RUNTIME_FOLDER
            qt_made_its_folder = True
        if why:
            print("%s: allowed, %s: %s %s = %s" % (label, why, call, path, result))
        else:
            bad.append("%s %s = %s" % (call, path, result))
    assert not bad, "%s: Zelto tried to write:\n  %s" % (label, "\n  ".join(bad))
    # What the README says Qt makes, it makes: the exception is not a blanket one.
    assert qt_made_its_folder == bool(made_by_qt), "%s: Qt's runtime folder: %s" % (
        label, "made" if qt_made_its_folder else "not made")
    print("%s: nothing written" % label)


def main():
    program, mkdict, tsv = sys.argv[1:4]
    cases = [("fresh HOME", False, None), ("read-only HOME", True, None)]
    if private_mounts():
        cases += [("no XDG_RUNTIME_DIR, the user's folder in /run/user", False, "user"),
                  ("no XDG_RUNTIME_DIR and no folder in /run/user", False, "none")]
    else:
        print("no private mounts here: the cases without XDG_RUNTIME_DIR are left out")
    for label, readonly, runtime in cases:
        with tempfile.TemporaryDirectory() as root:
            home = os.path.join(root, "home")
            os.makedirs(home)
            try:
                check_case(label, root, home, readonly, program, mkdict, tsv, runtime)
            finally:
                for folder, _, _ in os.walk(root):
                    os.chmod(folder, 0o755)
    return 0


if __name__ == "__main__":
    sys.exit(main())
