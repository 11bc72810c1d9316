#!/usr/bin/python3
"""Where the session runs no accessibility bus (org.a11y.Bus) and Zelto is given another
bus to read programs on (AT_SPI_BUS_ADDRESS), it starts none and sets no switch: the session
bus would start one on the first question.

usage: test_accessibility_switch.py ZELTO MKDICT TSV"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))

from zeltodesk import make_dictionary, wait_for, xdotool  # noqa: E402


def session_has(name):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.NameHasOwner", name],
                         capture_output=True, text=True, timeout=30).stdout
    return "true" in out


def main():
    program, mkdict, tsv = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as root:
        shutil.copy2(program, os.path.join(root, "zelto"))
        make_dictionary(mkdict, tsv, os.path.join(root, "Zelto.Mdb"))
        other = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                 stdout=subprocess.PIPE, text=True)
        zelto = None
        try:
            address = other.stdout.readline().strip()
            env = dict(os.environ, AT_SPI_BUS_ADDRESS=address, XDG_CONFIG_HOME=root)
            env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
            assert not session_has("org.a11y.Bus")
            zelto = subprocess.Popen([os.path.join(root, "zelto")], cwd=root, env=env)
            # The capture attaches, and asks about the switch, before the window shows.
            wait_for(lambda: xdotool("search", "--onlyvisible", "--pid", str(zelto.pid),
                                     "--name", "^Zelto$", check=False), 20, "Zelto's window")
            assert not session_has("org.a11y.Bus"), "Zelto started an accessibility bus"
            zelto.send_signal(signal.SIGTERM)
            assert zelto.wait(20) == 0
        finally:
            if zelto and zelto.poll() is None:
                zelto.kill()
                zelto.wait(10)
            other.kill()
            other.wait(10)
    print("ok")


if __name__ == "__main__":
    main()
