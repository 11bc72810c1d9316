#!/usr/bin/python3
"""Soak: many hotkey lookups against a GTK entry whose text changes every time, on a private
display without a window manager. Keys go through XTest in this process; each lookup's
result is read from Zelto's header label over the accessibility bus. Prints lookups,
failures (lookups whose entry did not show) and rss_growth_kb (growth of Zelto's resident
memory from the end of the first 1,000 lookups to the end).

usage: soak.py SOURCE_DIR ZELTO MKDICT [LOOKUPS]"""
import os
import subprocess
import sys
import tempfile
import time

source_dir, program, mkdict = sys.argv[1:4]
lookups = int(sys.argv[4]) if len(sys.argv) > 4 else 10000
sys.path.insert(0, os.path.join(source_dir, "tests", "reliability"))
from zeltodesk import LookupKey, Zelto, wait_for, word_list  # noqa: E402

ENTRIES = 2000
WARM_UP = min(1000, lookups // 2)
LOOKUP_TIMEOUT = 5.0


def main():
    words = ["soak%05d" % i for i in range(ENTRIES)]
    with tempfile.TemporaryDirectory() as root:
        zelto = Zelto(program, mkdict, word_list(root, words), root).start()
        target = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(
            os.path.abspath(__file__)), "soak_entry.py")], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, bufsize=1)
        try:
            target.stdout.readline()
            keys = LookupKey()
            label = zelto.header_label()
            failures = 0
            baseline = 0
            started = time.monotonic()
            for i in range(lookups):
                word = words[(i * 7919 + 1) % ENTRIES]
                target.stdin.write((word.upper() if i % 2 else word) + "\n")
                if target.stdout.readline().strip() != "ready":
                    raise SystemExit("soak: the entry did not take the focus")
                keys.hotkey()
                try:
                    wait_for(lambda: zelto.text_of(label) == word, LOOKUP_TIMEOUT, word)
                except AssertionError:
                    failures += 1
                if i + 1 == WARM_UP:
                    baseline = zelto.vmrss_kb()
            end = zelto.vmrss_kb()
            print("lookups: %d" % lookups)
            print("failures: %d" % failures)
            print("rss_after_warm_up_kb: %d" % baseline)
            print("rss_end_kb: %d" % end)
            print("rss_growth_kb: %d" % (end - baseline))
            print("seconds: %.1f" % (time.monotonic() - started))
            zelto.terminate()
        finally:
            target.kill()
            zelto.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
