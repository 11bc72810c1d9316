#!/usr/bin/python3
"""Asks Zelto's search box for its text over the accessibility bus without a break, from a
process that listens to no events (a listener would itself wait on a stopped program's
events); prints "ready" once it has the box. A line "start" on its input begins the
measurement, the next line ends it: then it prints the longest wait for an answer in between,
in milliseconds.

usage: stall_probe.py ZELTO_PID"""
import os
import select
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "reliability"))
from zeltodesk import children, find  # noqa: E402


def application(pid):
    for app in children(Atspi.get_desktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass  # one that has gone
    raise SystemExit("stall_probe: Zelto is not on the bus")


def main():
    app = application(int(sys.argv[1]))
    box = find(find(app, "tool bar", "Arama Araç Çubuğu"), "text").get_text_iface()
    print("ready", flush=True)
    sys.stdin.readline()
    longest = 0.0
    while not select.select([sys.stdin], [], [], 0.005)[0]:
        asked = time.monotonic()
        box.get_text(0, box.get_character_count())
        longest = max(longest, time.monotonic() - asked)
    print("%.1f" % (longest * 1000), flush=True)


if __name__ == "__main__":
    main()
