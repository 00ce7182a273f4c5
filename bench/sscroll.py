#!/usr/bin/python3
"""Bytes written to the terminal per line move past the bottom of the window, with Vexil's
smooth scrolling ($sscroll TRUE) beside vim moving by lines (scrolloff 0, scrolljump 1).

  bench/sscroll.py --vexil build-release/vexil --file /tmp/bench/medium.txt [--moves 66]

The point is first taken to the last row of the window; then each move is sent only after
the previous one is fully drawn (output came and then stopped for 150 ms).
"""
import argparse, os, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import Session
from pagedown import settle

def per_move(argv, key, quit_keys, moves, rows=24):
    with Session(argv, rows=rows) as s:
        settle(s, 0.3, 30)
        for _ in range(rows):  # to the last row of the window, and one scroll
            s.send(key)
            settle(s)
        before = s.bytes
        for _ in range(moves):
            s.send(key)
            settle(s)
        used = s.bytes - before
        s.send(quit_keys)
        s.close(10)
    return used / moves

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--moves", type=int, default=66)
    a = ap.parse_args()
    with tempfile.NamedTemporaryFile("w", suffix=".cmd", delete=False) as f:
        f.write("set $sscroll TRUE\n")
        startup = f.name
    try:
        vexil = per_move([a.vexil, "@" + startup, a.file], b"\x0e", b"\x18\x03", a.moves)
        vim = per_move(["vim", "-u", "NONE", "-N", "-n", "-c", "set scrolloff=0 scrolljump=1",
                        a.file], b"j", b":q!\r", a.moves)
    finally:
        os.unlink(startup)
    print(f"vexil  bytes per line move past the bottom {vexil:.0f}")
    print(f"vim    bytes per line move past the bottom {vim:.0f}")
    print(f"vexil/vim: {vexil / vim:.2f}")

if __name__ == "__main__":
    main()
