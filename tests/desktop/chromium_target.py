#!/usr/bin/python3
"""Chromium (programs.py, its defaults) on a page of one paragraph, for a test in another
language: prints "ready" once its window is in front, and again after each line "activate"
once it is back in front; ends it at the end of its input or on a term."""
import signal
import sys
import tempfile

import programs

signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
with tempfile.TemporaryDirectory() as root:
    browser = programs.chromium(root, "<p>Kitap</p>")
    try:
        print("ready", flush=True)
        for line in sys.stdin:
            if line.strip() == "activate":
                browser.activate()
                print("ready", flush=True)
    finally:
        browser.close()
