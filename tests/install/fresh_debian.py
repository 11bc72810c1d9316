#!/usr/bin/python3
"""scripts/setup on a fresh, minimal Debian 12: a debootstrap minbase root in a temporary
folder, the checkout cloned into it, setup run there in a chroot as root; then the program
it built must answer --version there. Only the packages setup installs can have made that
work, so a build tool or library missing from its lists fails here.

    fresh_debian.py SOURCE_DIR [run|test]

run (the default) checks `scripts/setup run` and `zelto --version`; test checks plain
`scripts/setup`, which installs both lists and builds every test and benchmark too, and then
runs the suite there (this test aside), so that a tool the tests run is missing from the
lists fails too.
The archive is the Debian one this machine's apt uses. Exit status 77 (skipped) where not
root, without debootstrap, outside a Git checkout, or where that archive cannot be reached.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

SUITE = "bookworm"
SKIPPED = 77


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIPPED)


def debian_archive():
    """The archive apt takes the suite's packages from, as this machine configures it."""
    if not shutil.which("apt-get"):
        return None
    listed = subprocess.run(
        ["apt-get", "indextargets", "--format", "$(REPO_URI)", f"Release: {SUITE}",
         "Origin: Debian", "Target-Of: deb", "Identifier: Packages"],
        capture_output=True, text=True).stdout.split()
    if not listed:  # no apt-get update yet: the lists carry no origin
        listed = subprocess.run(
            ["apt-get", "indextargets", "--format", "$(REPO_URI)", f"Release: {SUITE}",
             "Target-Of: deb", "Identifier: Packages"],
            capture_output=True, text=True).stdout.split()
    return listed[0] if listed else None


def reachable(archive):
    try:
        with urllib.request.urlopen(f"{archive}dists/{SUITE}/Release", timeout=30):
            return True
    except OSError:
        return False


def run(command, **options):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **options)


# A clean environment, as a new root shell there has: nothing of this machine's leaks in.
ROOT_ENVIRONMENT = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                    "HOME": "/root", "LANG": "C.UTF-8", "TERM": "dumb"}


def in_root(root, command, **options):
    return subprocess.run([shutil.which("chroot") or "/usr/sbin/chroot", root, *command],
                          env=ROOT_ENVIRONMENT, **options)


LOCAL_AUTHORITIES = "/usr/local/share/ca-certificates"


def prepare(root):
    # The certificate authorities this machine adds for its own network (a proxy's), so that
    # npm's registry is reached from the root as from here; ca-certificates, once setup
    # installs it, takes them in.
    if os.path.isdir(LOCAL_AUTHORITIES):
        shutil.copytree(LOCAL_AUTHORITIES, root + LOCAL_AUTHORITIES, dirs_exist_ok=True)
    # No service starts inside the chroot.
    policy = os.path.join(root, "usr/sbin/policy-rc.d")
    with open(policy, "w") as out:
        out.write("#!/bin/sh\nexit 101\n")
    os.chmod(policy, 0o755)
    run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")])


# What the suite's desktops need of a running system besides /proc.
SUITE_MOUNTS = [("sysfs", "sys"), ("devpts", "dev/pts"), ("tmpfs", "dev/shm"), ("tmpfs", "run")]


def prepare_suite(root):
    for kind, target in SUITE_MOUNTS:
        os.makedirs(os.path.join(root, target), exist_ok=True)
        options = ["-o", "newinstance,ptmxmode=0666"] if kind == "devpts" else []
        run(["mount", "-t", kind, *options, kind, os.path.join(root, target)])


def release(root):
    for target in [target for _, target in reversed(SUITE_MOUNTS)] + ["proc"]:
        subprocess.run(["umount", "--lazy", os.path.join(root, target)],
                       stderr=subprocess.DEVNULL)
    mounted = subprocess.run(["findmnt", "--list", "--noheadings", "--output", "TARGET"],
                             capture_output=True, text=True).stdout.split("\n")
    if any(target.startswith(root) for target in mounted):
        print(f"left {root} in place: something is still mounted in it", file=sys.stderr)
        return
    shutil.rmtree(root, ignore_errors=True)


def main():
    source = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else "run"
    if mode not in ("run", "test"):
        sys.exit(f"usage: {sys.argv[0]} SOURCE_DIR [run|test]")
    if os.geteuid() != 0:
        skip("needs root, for debootstrap and chroot")
    if not shutil.which("debootstrap"):
        skip("needs debootstrap (scripts/packages.txt, [tests])")
    if subprocess.run(["git", "-C", source, "rev-parse"], capture_output=True).returncode:
        skip(f"{source} is not a Git checkout to clone")
    archive = debian_archive()
    if not archive:
        skip(f"apt on this machine names no Debian archive for {SUITE}")
    if not reachable(archive):
        skip(f"the Debian archive apt uses ({archive}) cannot be reached")

    root = tempfile.mkdtemp(prefix="zelto-fresh-")
    try:
        run(["debootstrap", "--variant=minbase", SUITE, root, archive],
            stdout=subprocess.DEVNULL)
        prepare(root)
        run(["git", "clone", "--quiet", "--no-hardlinks", source, os.path.join(root, "zelto")])
        setup = ["/zelto/scripts/setup"] + (["run"] if mode == "run" else [])
        print("+ chroot", root, *setup, flush=True)
        in_root(root, setup, check=True)
        answer = in_root(root, ["/zelto/build/bin/zelto", "--version"], capture_output=True,
                         text=True)
        print(answer.stdout, answer.stderr, sep="", end="")
        if answer.returncode != 0 or not answer.stdout.startswith("zelto "):
            sys.exit("FAIL: zelto --version gave no version in the fresh root")
        if mode == "test":
            prepare_suite(root)
            jobs = str(max(2, (os.cpu_count() or 4) // 2))
            if in_root(root, ["ctest", "--test-dir", "/zelto/build", "-j", jobs,
                              "--output-on-failure", "-E", "^test_fresh_debian$"]).returncode:
                sys.exit("FAIL: the suite fails in the fresh root")
    finally:
        release(root)


if __name__ == "__main__":
    main()
