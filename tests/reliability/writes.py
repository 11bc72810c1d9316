"""Reads a `strace -f` log and lists every call that could change a file: an open for
writing (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC), creat, truncate, rename, unlink and mkdir,
whether it succeeded or not."""
import re

CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(.*)$")
UNFINISHED = re.compile(r"^(\d+)\s+(\w+)\((.*) <unfinished \.\.\.>$")
RESUMED = re.compile(r"^(\d+)\s+<\.\.\. (\w+) resumed>(.*)\)\s+=\s+(.*)$")
PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC")
CHANGING = ("creat", "truncate", "rename", "renameat", "renameat2", "unlink", "unlinkat",
            "mkdir", "mkdirat")


def calls(log_path):
    pending = {}
    with open(log_path, errors="replace") as log:
        for line in log:
            line = line.rstrip("\n")
            m = UNFINISHED.match(line)
            if m:
                pending[m.group(1)] = (m.group(2), m.group(3))
                continue
            m = RESUMED.match(line)
            if m and m.group(1) in pending:
                name, args = pending.pop(m.group(1))
                yield name, args + m.group(3), m.group(4)
                continue
            m = CALL.match(line)
            if m:
                yield m.group(2), m.group(3), m.group(4)


def writes(log_path):
    """(call, path, result) of every call that opens a file for writing or changes one."""
    found = []
    for name, args, result in calls(log_path):
        paths = PATH.findall(args)
        if name in ("open", "openat"):
            if any(flag in args.split('"')[-1] for flag in WRITE_FLAGS):
                found.append((name, paths[0] if paths else "?", result))
        elif name in CHANGING:
            found.append((name, " -> ".join(paths) or "?", result))
    return found
