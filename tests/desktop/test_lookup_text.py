#!/usr/bin/python3
"""What the lookup key takes from real programs (tests/desktop/programs.py): the selection,
the word at the caret or just before it, never a whole document or terminal screen; in a
program that offers nothing on the accessibility bus, its own X selection, and never another
program's. The real Zelto, real Alt+Shift+F9 and real keys and clicks through XTest, on the
private display with openbox, the session bus and the accessibility bus.

usage: test_lookup_text.py CASE ZELTO MKDICT TSV"""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import programs  # noqa: E402
from zeltodesk import Zelto, wait_for, xdotool  # noqa: E402

# Only a hang comes near it.
LOOKUP_TIMEOUT = 20
TWO_LINES = "Birinci satır kitap\nikinci satır kalem\n"
# Suffixes after names with either apostrophe, a word in punctuation.
TURKISH = "Kitap'ta ve (kalem), Kedi\u2019nin\n"
# The middle of the second character of the first line, in each terminal's font.
XTERM_SECOND_CHARACTER = (2 + 6 + 3, 2 + 6)
XFCE_SECOND_CHARACTER = (15, 10)


def primary_selection():
    return subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True,
                          timeout=10).stdout.decode()


def focused_caret(program):
    """The caret of the program's focused text, as the accessibility bus reports it."""
    def below(node, depth=0):
        try:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED) and \
                    "Text" in node.get_interfaces():
                return Atspi.Text.get_caret_offset(node)
            found = (node.get_child_at_index(i) for i in range(node.get_child_count()))
        except GLib.Error:
            return None
        for child in found:
            if child is not None and depth < 40:
                caret = below(child, depth + 1)
                if caret is not None:
                    return caret
        return None
    app = program.accessible()
    return below(app) if app else None


# Each waits until the program shows it has done what it was asked, so that the key never
# overtakes it on a loaded machine.
def keys_to_caret(caret, *names):
    def pressed(program):
        program.key(*names)
        wait_for(lambda: focused_caret(program) == caret, 10, "the caret at %d" % caret)
    return pressed


def settled_at_caret(caret):
    """Until the program, busy laying out what it opened, answers with its caret."""
    return lambda program: wait_for(lambda: focused_caret(program) == caret, 60,
                                    "the caret at %d" % caret)


def keys_selecting(selected, *names):
    def pressed(program):
        program.key(*names)
        wait_for(lambda: primary_selection() == selected, 10, "the selection " + selected)
    return pressed


def double_click(point, selected):
    def clicked(program):
        programs.double_click(program, *point)
        wait_for(lambda: primary_selection() == selected, 10, "the selection " + selected)
    return clicked


def type_at_prompt(text):
    def typed(terminal):
        xdotool("type", "--delay", "80", text)
        wait_for(lambda: "$ " + text in (terminal.focused_text() or ""), 10,
                 "the terminal to show " + text)
    return typed


def double_click_word(word):
    def clicked(program):
        programs.double_click_word(program, word)
        wait_for(lambda: primary_selection() == word, 10, "the selection " + word)
    return clicked


def caret_after(paragraph, *names):
    """Keys that put the caret at the end of PARAGRAPH, a text of its own on the bus (a web
    page's paragraph), as its caret tells."""
    def caret_at_end(node, depth=0):
        try:
            if "Text" in node.get_interfaces() and \
                    Atspi.Text.get_text(node, 0, -1) == paragraph:
                return Atspi.Text.get_caret_offset(node) == len(paragraph)
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        except GLib.Error:
            return False
        return depth < 40 and any(child is not None and caret_at_end(child, depth + 1)
                                  for child in children)

    def pressed(program):
        program.key(*names)
        wait_for(lambda: caret_at_end(program.accessible()), 10, "the caret after " + paragraph)
    return pressed


def select_then_hang(terminal):
    """A word selected, then the program hangs and answers no request for it."""
    double_click(XTERM_SECOND_CHARACTER, "kelime")(terminal)
    os.kill(terminal.proc.pid, signal.SIGSTOP)


def nothing(_):
    pass


def stop(program):
    """The program stops answering anything, as a hung one does."""
    wait_for(lambda: program.focused_text() is not None, 30, program.name + " to focus")
    os.kill(program.proc.pid, signal.SIGSTOP)


def answers_meanwhile(zelto):
    """Zelto's window answers (its search box, over the bus) while the capture still waits on
    the stopped program: the lookup's message is not up yet."""
    xdotool("sleep", "0.3")  # past the wait for the focus to come back
    assert zelto.search_text() == "", zelto.search_text()
    assert not zelto.dialog_texts(), "the lookup had already ended"


def xterm_after_another_owner(root):
    """xclip holds a headword in the X selection; then xterm comes to the front."""
    path = os.path.join(root, "selection.txt")
    with open(path, "w") as out:
        out.write("kitap")
    other = programs.Program("xclip", ["xclip", "-quiet", "-selection", "primary", path],
                             os.path.join(root, "xclip-home"))
    wait_for(lambda: primary_selection() == "kitap", 10, "xclip to own the selection")
    return [other, programs.xterm(root, "kelime")]


# CASE: (start the programs in a folder, the last in front; what the user does in that one;
# the search box after the key, which finds the headword of that name, or the error box's
# message[; a check made while the lookup runs]).
CASES = {
    "mousepad_word_at_the_caret": (lambda root: [programs.mousepad(root, TWO_LINES)],
                                   keys_to_caret(16, "ctrl+Home", *["Right"] * 16), "kitap"),
    "mousepad_word_just_before_the_caret": (lambda root: [programs.mousepad(root, TWO_LINES)],
                                            keys_to_caret(38, "ctrl+Home", "Down", "End"), "kalem"),
    "mousepad_selection": (lambda root: [programs.mousepad(root, "kelebek kedi\n")],
                           keys_selecting("kel", "ctrl+Home", "shift+Right", "shift+Right",
                                          "shift+Right"), "kel"),
    "mousepad_caret_after_a_suffix": (lambda root: [programs.mousepad(root, TURKISH)],
                                      keys_to_caret(8, "ctrl+Home", *["Right"] * 8), "kitap"),
    "mousepad_caret_after_a_typographic_suffix": (
        lambda root: [programs.mousepad(root, TURKISH)], keys_to_caret(29, "ctrl+Home", "End"),
        "kedi"),
    # Lowered by the Turkish alphabet: İ is i.
    "mousepad_caret_after_a_capitalised_word": (
        lambda root: [programs.mousepad(root, "Bir KELİME\n")],
        keys_to_caret(10, "ctrl+Home", "End"), "kelime"),
    "mousepad_selection_in_punctuation": (
        lambda root: [programs.mousepad(root, TURKISH)],
        keys_selecting("(kalem),", "ctrl+Home", *["Right"] * 12, *["shift+Right"] * 8), "kalem"),
    # A page's text is its paragraphs' placeholders: the selection and the caret are inside.
    "firefox_esr_double_clicked_word": (
        lambda root: [programs.firefox_esr_page(root, "Birinci satır", "Kalem ve kelebek")],
        double_click_word("kelebek"), "kelebek"),
    "firefox_esr_caret_after_a_word": (
        lambda root: [programs.firefox_esr_page(root, "Bir kedi", "Bir kalem",
                                                caret_browsing=True)],
        caret_after("Bir kedi", "ctrl+Home", "End"), "kedi"),
    # The link the caret passed had the focus: the caret's word, never the link's text.
    "firefox_esr_caret_after_a_word_past_a_link": (
        lambda root: [programs.firefox_esr_page(root, '<a href="#kalem">Kalem</a> ve',
                                                "Bir kedi", caret_browsing=True)],
        caret_after("Bir kedi", "Tab", "Down", "End"), "kedi"),
    "firefox_esr_pdf_double_clicked_word": (
        lambda root: [programs.firefox_esr_pdf(root, "Bir kitap", "Bir kelebek")],
        double_click_word("kelebek"), "kelebek"),
    "chromium_double_clicked_word": (
        lambda root: [programs.chromium_page(root, "Birinci satır", "Kalem ve kelebek")],
        double_click_word("kelebek"), "kelebek"),
    # Started while the switch was off, it stays off the bus: its own X selection, or nothing.
    "chromium_started_before_the_switch_selection": (
        lambda root: [programs.chromium_input(root, "kitap kalem")],
        keys_selecting("kalem", "End", "shift+ctrl+Left"), "kalem"),
    "chromium_started_before_the_switch_nothing_selected": (
        lambda root: [programs.chromium_input(root, "kitap")], nothing,
        "error: Uzak kaynak değil."),
    # A field's whole text, selected as GTK selects it on focus, without spaces and punctuation.
    "zenity_entry_in_punctuation": (lambda root: [programs.zenity_entry(root, " (kitap), ")],
                                    nothing, "kitap"),
    "zenity_entry_selection": (lambda root: [programs.zenity_entry(root, "kitap kalem")],
                               keys_selecting("kalem", "End", "shift+ctrl+Left"), "kalem"),
    "libreoffice_writer_selection": (
        lambda root: [programs.libreoffice_writer(root, "Kelebek kedi")],
        keys_selecting("Kel", "Home", "shift+Right", "shift+Right", "shift+Right"), "kel"),
    # A read of the whole text outlasted the bounded call and passed for a dead bus. In lines,
    # as a long document has them: GTK lays out one line of megabytes at every blink of the
    # caret and answers nobody meanwhile.
    # Its window's title answered for a word of a slide.
    "libreoffice_impress_double_clicked_word": (
        lambda root: [programs.libreoffice_impress(root, "Kitap kalem")],
        double_click_word("kalem"), "kalem"),
    "gtk3_text_view_five_megabytes": (
        lambda root: [programs.gtk3_text_view(root, "kelime kitap " * 6 + "\n",
                                              5 * (1 << 20) // 79)],
        settled_at_caret(0), "kelime"),
    "xfce4_terminal_word_before_the_caret": (lambda root: [programs.xfce4_terminal(root, "Merhaba")],
                                             type_at_prompt("kedi"), "kedi"),
    "xfce4_terminal_double_clicked_word": (lambda root: [programs.xfce4_terminal(root, "kelebek")],
                                           double_click(XFCE_SECOND_CHARACTER, "kelebek"), "kelebek"),
    "emacs_selected_word": (lambda root: [programs.emacs(root, "kitap kalem")],
                            keys_selecting("kitap", "ctrl+Home", "shift+ctrl+Right"), "kitap"),
    "xterm_selected_word": (lambda root: [programs.xterm(root, "kelime")],
                            double_click(XTERM_SECOND_CHARACTER, "kelime"), "kelime"),
    "xterm_nothing_selected": (lambda root: [programs.xterm(root, "kelime")], nothing,
                               "error: Uzak kaynak değil."),
    "xterm_another_programs_selection": (xterm_after_another_owner, nothing,
                                         "error: Uzak kaynak değil."),
    # Asked without a bound, a hung owner would hold Zelto up for as long as it hangs.
    "xterm_hung_selection_owner": (lambda root: [programs.xterm(root, "kelime")],
                                   select_then_hang, "error: Uzak kaynak değil."),
    # The capture waits off Zelto's window: the window goes on meanwhile.
    "zenity_entry_stopped": (lambda root: [programs.zenity_entry(root, "kitap")], stop,
                             "error: Uzak kaynak değil.", answers_meanwhile),
}


# Started before Zelto, while the accessibility switch is still off.
STARTED_FIRST = {"chromium_started_before_the_switch_selection",
                 "chromium_started_before_the_switch_nothing_selected"}


def main():
    case, program, mkdict, tsv = sys.argv[1:5]
    make, act, expected, *meanwhile = CASES[case]
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, tsv, root)
        started = []
        try:
            if case in STARTED_FIRST:
                started = make(root)
            zelto.start()
            zelto.wait_header("abdest")
            window = zelto.window()
            if started:
                started[-1].activate()
            else:
                started = make(root)
            act(started[-1])
            assert xdotool("getactivewindow") != window

            xdotool("key", "alt+shift+F9")
            for check in meanwhile:
                check(zelto)

            if expected.startswith("error: "):
                message = expected[len("error: "):]
                texts = zelto.wait_dialog(LOOKUP_TIMEOUT)
                assert message in texts, "expected %r, the box shows %r" % (message, texts)
                zelto.close_dialog()
                assert zelto.header() == "abdest" and zelto.search_text() == ""
            else:
                try:
                    wait_for(lambda: zelto.search_text() == expected and
                             zelto.header() == expected, LOOKUP_TIMEOUT, "the lookup")
                except AssertionError:
                    raise AssertionError("expected the box and the entry %r; the box %r, the "
                                         "entry %r, boxes %r" % (expected, zelto.search_text(),
                                                                 zelto.header(),
                                                                 zelto.dialog_texts()))
                wait_for(lambda: xdotool("getactivewindow") == window, LOOKUP_TIMEOUT,
                         "Zelto in front")
                assert not zelto.dialog_texts(), zelto.dialog_texts()
            assert zelto.terminate() == 0
        finally:
            zelto.kill()
            for started_program in started:
                started_program.close()
    print("ok", case)


if __name__ == "__main__":
    main()
