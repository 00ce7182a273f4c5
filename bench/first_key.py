#!/usr/bin/python3
"""The first key after a jump: echo latency at the end of a big file, beside vim.

  bench/first_key.py VEXIL [lines] [keys]
    VEXIL   the vexil binary (a Release build: build/vexil)
    lines   lines of the file, default 1800000
    keys    keys timed after the first, default 20

Each editor reads the file, makes an edit on its first line, jumps to the end and opens a
line there (vexil: M->, where typing makes the new line; vim: G then o). Then letters are
typed one at a time; for each, the time from writing it until the screen shows it. The first
key is reported apart from the median of those after it, for each editor, and the ratios:
vexil's first over its later keys (near 1 when no key walks the buffer), and vexil over vim.
"""
import os, statistics, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import Session

def make_file(path, n):
    with open(path, "w") as f:
        for i in range(n):
            f.write(f"line {i} of the file with some words on it\n")

TEXT_ROWS = {"vexil": -2, "vim": -1}  # below them: mode and message lines, vim's command line

def typed_line(s, name, text):
    """True once a text row of the screen ends with text."""
    return any(line.rstrip().endswith(text) for line in s.lines()[:TEXT_ROWS[name]])

def run(name, argv, path, keys):
    s = Session(argv + [path])
    s.wait(r"Read \d+ lines" if name == "vexil" else r"\d+L", 120)
    s.quiet(300, 60)
    s.send(b"x" if name == "vexil" else b"ix\x1b")      # an edit on the first line
    s.quiet(200, 30)
    s.send(b"\x1b>" if name == "vexil" else b"Go")      # to the end, ready to type
    s.quiet(300, 60)
    times, text = [], ""
    for i in range(keys + 1):
        c = chr(ord("a") + i % 26)
        text += c
        start = time.monotonic()
        s.send(c.encode())
        s.wait_for(lambda s: typed_line(s, name, text), 30)
        times.append(time.monotonic() - start)
        s.quiet(100, 10)
    s.send(b"\x07\x18\x03" if name == "vexil" else b"\x1b:q!\r")
    if name == "vexil":
        s.wait(r"Modified buffers exist", 5)
        s.send(b"y")
    s.close(10)
    return times[0], statistics.median(times[1:])

def main():
    vexil = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1800000
    keys = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    d = tempfile.mkdtemp(prefix="vexil-firstkey-")
    path = os.path.join(d, "big.txt")
    make_file(path, lines)
    result = {}
    for name, argv in (("vexil", [vexil]), ("vim", ["vim", "-u", "NONE", "-N", "-n"])):
        result[name] = run(name, argv, path, keys)
        print(f"{name:6} first key {result[name][0] * 1000:7.2f} ms   later keys (median) "
              f"{result[name][1] * 1000:7.2f} ms")
    v, m = result["vexil"], result["vim"]
    print(f"vexil first / vexil later {v[0] / v[1]:.2f}   vexil first / vim first {v[0] / m[0]:.2f}"
          f"   vexil later / vim later {v[1] / m[1]:.2f}")
    os.remove(path)
    os.rmdir(d)

if __name__ == "__main__":
    main()
