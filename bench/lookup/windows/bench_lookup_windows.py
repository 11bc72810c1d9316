#!/usr/bin/python3
"""Key-to-filled-box time of the lookup key under Wine: real Alt+Shift+F9 presses (XTest)
with a word typed into Wine's notepad in front, against Zelto's window in a program of its
own (zelto-bench-lookup-probe.exe) that reports what its search box shows. The time runs
from the key's events leaving this process to the probe reporting the word in its box
(p50_ms, p95_ms), and to its window having the keyboard focus (front_p50_ms,
front_p95_ms). Each press comes once the focus has settled in notepad, as a person's
would. Prints the lookups and failures besides.

usage: bench_lookup_windows.py SOURCE_DIR PROBE [LOOKUPS]
Runs inside a Wine prefix on a display with a window manager (bench/lookup/windows/run)."""
import math
import os
import select
import subprocess
import sys
import time

from Xlib import X, XK, display  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

source_dir, probe_program = sys.argv[1:3]
lookups = int(sys.argv[3]) if len(sys.argv) > 3 else 30
WARM_UP = 3
LOOKUP_TIMEOUT = 3.0
# No focus change reported for this long: the focus has settled.
SETTLE = 0.3
SETTLE_TRIES = 10


def demo_words(count):
    """Headwords of the demo dictionary Zelto.exe ships with: plain lower-case letters,
    each found as typed."""
    words = []
    with open(os.path.join(source_dir, "resources", "demo-sample.tsv"), encoding="utf-8") as tsv:
        for line in tsv:
            word = line.split("\t", 1)[0]
            if 4 <= len(word) <= 8 and word.isascii() and word.isalpha() and word.islower() \
                    and word not in words:
                words.append(word)
    return words[::max(1, len(words) // count)][:count]


class Probe:
    """The probe's report lines, read as they come."""

    def __init__(self):
        self.process = subprocess.Popen(["wine", probe_program], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.pending = b""
        self.front = False
        self.foreground = "none"
        if not self.wait(lambda line: line == "ready", 60):
            sys.exit("bench_lookup_windows: the probe did not start")

    def wait(self, matches, timeout):
        """Reads lines until one matches (its arrival time) or the timeout (None)."""
        end = time.monotonic() + timeout
        while True:
            while b"\n" in self.pending:
                raw, self.pending = self.pending.split(b"\n", 1)
                line = raw.decode("utf-8").rstrip("\r")
                arrived = time.monotonic()
                if line.startswith("front "):
                    self.front = line == "front 1"
                if line.startswith("foreground "):
                    self.foreground = line.split(" ", 1)[1]
                if matches(line):
                    return arrived
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.pending += chunk


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True,
                          text=True).stdout.strip()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def main():
    screen = display.Display()
    keys = [screen.keysym_to_keycode(XK.string_to_keysym(name))
            for name in ("Alt_L", "Shift_L", "F9")]
    probe = Probe()
    notepad = subprocess.Popen(["wine", "notepad"], stderr=subprocess.DEVNULL)
    window = xdotool("search", "--sync", "--onlyvisible", "--name", "Notepad").split()[0]
    words = demo_words(lookups + WARM_UP)
    boxes, fronts, failures = [], [], 0
    try:
        for i, word in enumerate(words):
            # As a person's press comes: with notepad in front for Windows and for the X
            # server, the focus settled there (Wine and the window manager may hand it back
            # and forth for a while after Zelto's window has come to the front).
            for _ in range(SETTLE_TRIES):
                # A click into its text: raising it through the window manager alone may
                # leave Wine's own foreground behind.
                xdotool("mousemove", "--window", window, "300", "200", "click", "1")
                while probe.wait(lambda line: True, SETTLE) is not None:
                    pass
                if not probe.front and probe.foreground == "other":
                    break
            else:
                sys.exit("bench_lookup_windows: notepad does not keep the focus")
            xdotool("key", "ctrl+a")
            xdotool("type", "--delay", "5", word)
            time.sleep(0.3)  # notepad has taken the keys
            for key in keys:
                xtest.fake_input(screen, X.KeyPress, key)
            for key in reversed(keys):
                xtest.fake_input(screen, X.KeyRelease, key)
            screen.sync()
            pressed = time.monotonic()
            filled = probe.wait(lambda line, w=word: line == "box " + w, LOOKUP_TIMEOUT)
            front = None if filled is None else (
                pressed if probe.front else probe.wait(lambda line: line == "front 1",
                                                       LOOKUP_TIMEOUT))
            if i < WARM_UP:
                continue
            if filled is None or front is None:
                failures += 1
                continue
            boxes.append((filled - pressed) * 1000)
            fronts.append((front - pressed) * 1000)
    finally:
        probe.process.kill()
        notepad.kill()
    print(f"lookups: {len(boxes)}")
    print(f"failures: {failures}")
    if boxes:
        print(f"p50_ms: {percentile(boxes, 0.5):.1f}")
        print(f"p95_ms: {percentile(boxes, 0.95):.1f}")
        print(f"front_p50_ms: {percentile(fronts, 0.5):.1f}")
        print(f"front_p95_ms: {percentile(fronts, 0.95):.1f}")


main()
