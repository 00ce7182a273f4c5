#!/usr/bin/python3
"""Bytes written to the terminal per page down, each page down waited for on its own.

  bench/pagedown.py --vexil build-release/vexil --file /tmp/vexil-compare-10mb.txt [--pages 20]

Each key is sent only after the previous page is fully drawn (output came and then stopped
for 150 ms), so no editor can fold several page downs into one redraw through typeahead.
"""
import argparse, os, sys, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import Session

EDITORS = {
    "vexil": (lambda b, f: [b, f], b"\x16", b"\x18\x03"),
    "vim": (lambda b, f: ["vim", "-u", "NONE", "-N", "-n", f], b"\x06", b":q!\r"),
}

def settle(s, quiet_s=0.15, timeout=10):
    """Pump until some output arrived and then none for quiet_s."""
    start = s.bytes
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        got = s.pump(quiet_s)
        if not got and s.bytes > start:
            return

def per_page(name, binary, path, pages):
    argv_of, key, quit_keys = EDITORS[name]
    with Session(argv_of(binary, path)) as s:
        settle(s, 0.3, 30)
        before = s.bytes
        for _ in range(pages):
            s.send(key)
            settle(s)
        used = s.bytes - before
        s.send(quit_keys)
        s.close(10)
    return used / pages

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--pages", type=int, default=20)
    a = ap.parse_args()
    res = {n: per_page(n, a.vexil, a.file, a.pages) for n in EDITORS}
    for n, v in res.items():
        print(f"{n:6s} bytes per page down {v:.0f}")
    print(f"vexil/vim: {res['vexil'] / res['vim']:.2f}")

if __name__ == "__main__":
    main()
