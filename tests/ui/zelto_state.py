#!/usr/bin/python3
"""Prints, as one JSON object, what Zelto's main window (process PID) shows, read over the
accessibility bus: whether it is active, where the focus is ("search box" or the focused
object's role), the search box's text and its selected part, the headword and the meaning.
Prints {} while the window is not shown."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def has(node, state):
    return node.get_state_set().contains(state)


def children(node):
    found = (node.get_child_at_index(i) for i in range(node.get_child_count()))
    return [child for child in found if child is not None]


def nodes(node):
    yield node
    for child in children(node):
        yield from nodes(child)


def text_of(node):
    if node is None or "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def selected_text(node):
    if Atspi.Text.get_n_selections(node) == 0:
        return ""
    selection = Atspi.Text.get_selection(node, 0)
    return Atspi.Text.get_text(node, selection.start_offset, selection.end_offset)


def main_window(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app.get_process_id() != pid:
            continue
        for window in children(app):
            # A plain widget window: its boxes are dialogs and alerts, the tray menu a popup.
            if window.get_role() not in (Atspi.Role.DIALOG, Atspi.Role.ALERT,
                                         Atspi.Role.POPUP_MENU) and has(
                                             window, Atspi.StateType.SHOWING):
                return window
    return None


def state(window):
    search_box = headword = meaning = focused = None
    for node in nodes(window):
        if not has(node, Atspi.StateType.SHOWING):
            continue
        if has(node, Atspi.StateType.FOCUSED) and node.get_role() != Atspi.Role.LIST_ITEM:
            focused = node
        parts = children(node)
        labels = [part for part in parts if part.get_role() == Atspi.Role.LABEL]
        texts = [part for part in parts if part.get_role() == Atspi.Role.TEXT]
        # The search box follows its "Ara" caption on the toolbar; the entry's headword and
        # meaning share one frame.
        for index, part in enumerate(parts):
            if part.get_role() == Atspi.Role.TEXT and any(
                    inner.get_name() == "Ara" for before in parts[:index] for inner in nodes(before)):
                search_box = part
        if node.get_role() == Atspi.Role.FRAME and labels and texts:
            headword, meaning = labels[0].get_name(), text_of(texts[0])
    where = None
    if focused is not None:
        where = "search box" if focused == search_box else focused.get_role_name()
    return {
        "active": has(window, Atspi.StateType.ACTIVE),
        "focus": where,
        "box": text_of(search_box),
        "selected": selected_text(search_box) if search_box is not None else None,
        "headword": headword,
        "meaning": meaning,
    }


def main():
    Atspi.set_timeout(2000, 5000)
    window = main_window(int(sys.argv[1]))
    print(json.dumps(state(window) if window is not None else {}, ensure_ascii=False))


if __name__ == "__main__":
    main()
