"""What the lookup benchmarks share: the words looked up, the warm-up, and the figures'
lines."""
import math
import string
import sys

WARM_UP = 3
LOOKUP_TIMEOUT = 3.0
# No damage for this long: the window's painting is over.
PAINT_QUIET = 0.1
# Letters only, all of one length: Writer's word completion then never leaves a proposed
# ending selected after the last letter typed.
WORDS = ["bench" + a + b + c for a in "abc" for b in string.ascii_lowercase
         for c in string.ascii_lowercase]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def report(name, lookups, failures, messages, series):
    """Prints a target's lookups and failures, Zelto's messages, and p50 and p95 of each
    series: (figure, milliseconds) pairs, the figure's name coming after the target's."""
    print("%s_lookups: %d" % (name, lookups))
    print("%s_failures: %d" % (name, failures))
    for message in sorted(messages):
        print("%s_error: %s" % (name, message))
    for figure, values in series:
        for label, share in (("p50", 0.5), ("p95", 0.95)):
            print("%s_%s%s_ms: %s" % (name, figure, label,
                                      "%.1f" % percentile(values, share) if values else "none"))
    sys.stdout.flush()
