#!/usr/bin/env python3
"""Writes cmake/startup_order.txt: every function the door runs from exec to
its first prompt (DOOR.SYS installation, a pty, a terminal that answers the
ANSI test), for the link to lay them out together.

    python3 bench/startup_order.py build-bench/zqtrivia

Needs valgrind (callgrind). Rebuild afterwards; functions added since the list
was written only sit among the rest, so it need not follow every change.
"""
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

DOOR_SYS = ["COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "JOHN DOE", "SPRINGFIELD",
            "555-0100", "555-0101", "SECRET", "100", "12", "03/20/26", "2700", "45", "GR", "23",
            "N", "1,2,3", "2", "12/31/99", "7", "Z", "4", "9", "120", "2048", "01/02/70",
            "C:\\BBS\\MAIN\\", "C:\\BBS\\GEN\\", "SAM SYSOP", "JD", "02:00", "Y", "Y", "Y", "7",
            "0", "03/19/26", "14:00", "20:15", "99", "1", "500", "900", "A regular", "3", "2"]


def write_crlf(path, lines):
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode())


def make_installation(root):
    write_crlf(os.path.join(root, "DOOR.SYS"), DOOR_SYS)
    write_crlf(os.path.join(root, "DOOR.CFG"), ["DOOR.SYS", "THE BENCH BBS", "SAM", "SYSOP"])
    write_crlf(os.path.join(root, "SYSOP.CFG"), ["ANSI.BLT", "PLAIN.BLT", "x", "x", "x", "x"])
    for name in ["0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"]:
        with open(os.path.join(root, name), "w") as f:
            f.write("[%s]" % name)
    with open(os.path.join(root, "HELP.DAT"), "w") as f:
        f.write("HELP\r\n")
    open(os.path.join(root, "ZQ.DAT"), "w").close()


def run_to_prompt(door, root, profile):
    master, slave = pty.openpty()
    line = os.ttyname(slave)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.close(master)
        os.chdir(root)
        env = dict(os.environ, HATCHWORK_COM1=line)
        os.execvpe("valgrind", ["valgrind", "-q", "--tool=callgrind", "--demangle=no",
                                "--compress-strings=no", "--callgrind-out-file=" + profile,
                                door, "DOOR.CFG"], env)
    os.close(slave)
    seen = b""
    start = time.time()
    # Answers every cursor request as a terminal does; stops once the door has
    # been quiet a while after its first screen.
    while time.time() - start < 30:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            if seen:
                break
            continue
        try:
            got = os.read(master, 8192)
        except OSError:  # the door has not opened its line yet
            time.sleep(0.01)
            continue
        seen += got
        for _ in range(got.count(b"\x1b[6n")):
            os.write(master, b"\x1b[1;1R")
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(master)


def functions(profile):
    names = set()
    with open(profile) as f:
        for row in f:
            if row.startswith("fn="):
                name = row[3:].strip()
                if not name.startswith("(") and not name.startswith("0x"):
                    names.add(name.split("'")[0])
    return sorted(names)


def main():
    door = os.path.abspath(sys.argv[1])
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake",
                       "startup_order.txt")
    root = tempfile.mkdtemp(prefix="startup_order.")
    try:
        make_installation(root)
        profile = os.path.join(root, "callgrind.out")
        run_to_prompt(door, root, profile)
        names = functions(profile)
    finally:
        shutil.rmtree(root)
    with open(out, "w") as f:
        f.write("".join(n + "\n" for n in names))
    print("%d functions in %s" % (len(names), os.path.normpath(out)))


if __name__ == "__main__":
    main()
