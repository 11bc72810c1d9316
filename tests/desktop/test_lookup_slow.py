#!/usr/bin/python3
"""The lookup key while the program in front does not answer (stopped, as a hung program
is): the capture waits off Zelto's window, which goes on answering meanwhile, and the lookup
ends with its message. The real Zelto, real Alt+Shift+F9 through XTest, a real program
(tests/desktop/programs.py) on the private display.

usage: test_lookup_slow.py CASE ZELTO MKDICT TSV"""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))

import programs  # noqa: E402
from zeltodesk import Zelto, wait_for, xdotool  # noqa: E402

# Only a hang comes near it.
LOOKUP_TIMEOUT = 20


def stopped_entry(root):
    """zenity's entry holding a headword, then stopped."""
    entry = programs.zenity_entry(root, "kitap")
    wait_for(lambda: entry.focused_text() == "kitap", programs.START_TIMEOUT, "the entry")
    os.kill(entry.proc.pid, signal.SIGSTOP)
    return entry


def main():
    case, program, mkdict, tsv = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, tsv, root)
        started = []
        try:
            zelto.start()
            zelto.wait_header("abdest")
            window = zelto.window()
            if case == "window_answers_while_the_lookup_waits":
                started.append(stopped_entry(root))
                xdotool("key", "alt+shift+F9")
                xdotool("sleep", "0.3")  # past the wait for the focus to come back
                # Zelto's window answers (its search box, over the bus) while the capture
                # still waits on the stopped entry: its message is not up yet.
                assert zelto.search_text() == "", zelto.search_text()
                assert not zelto.dialog_texts(), "the lookup had already ended"
                texts = zelto.wait_dialog(LOOKUP_TIMEOUT)
                assert "Uzak kaynak değil." in texts, texts
                zelto.close_dialog()
            else:
                raise SystemExit("unknown case " + case)
            assert zelto.terminate() == 0
        finally:
            zelto.kill()
            for started_program in started:
                os.kill(started_program.proc.pid, signal.SIGCONT)
                started_program.close()
    print("ok", case)


if __name__ == "__main__":
    main()
