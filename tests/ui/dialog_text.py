#!/usr/bin/python3
"""Prints the texts of the dialogs (message boxes) that process PID shows, read over the
accessibility bus: one line per labelled part, nothing when there is no dialog."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DIALOG_ROLES = {"alert", "dialog"}


def texts(node, found):
    name = node.get_name()
    if name:
        found.append(name)
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            texts(child, found)


def main():
    pid = int(sys.argv[1])
    Atspi.set_timeout(2000, 5000)
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        for window_index in range(app.get_child_count()):
            window = app.get_child_at_index(window_index)
            if window is not None and window.get_role_name() in DIALOG_ROLES:
                texts(window, found)
    print("\n".join(found))


if __name__ == "__main__":
    main()
